// Files embedded into the executable at build time, read as "incbin::name".
// The CMake function quillory_incbin(target BASE folder FILES files...) embeds
// the files under their paths relative to the base folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TBank;

// Called by the generated code before main; a later name replaces an earlier one.
void RegisterIncbin(const std::string& name, const void* data, int64_t size);

// The embedded file as a read-only bank; nullptr for an unknown name.
// "\" in name counts as "/".
std::shared_ptr<TBank> IncbinBank(const std::string& name);
