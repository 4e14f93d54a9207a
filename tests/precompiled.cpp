// The program that owns the test programs' precompiled header. It only has to
// build: the header is what the other test programs take from it.
