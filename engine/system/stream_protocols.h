// The engine's own "proto::path" handlers (text encodings, byte orders,
// embedded files, tcp and http), made once before the first address is opened.
#pragma once

void MakeBuiltinStreamFactories();
