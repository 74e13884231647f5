// Text encodings of the management files.
//
// Files made on Windows declare "Shift_JIS" but hold Windows-31J (CP932) characters such as
// ①, ㈱, ～ and 髙 (FB FC) and user-defined characters (F040-F9FC). Every spelling of Shift_JIS
// is therefore made an alias of CP932 in libxml2, so such files load and save back byte for
// byte while their declaration keeps the name it was written with.
#pragma once

namespace orvo {

// Prepares libxml2 for use by this program, once per process and safe to call from any
// thread: initialises the parser and registers the Shift_JIS aliases. Every entry point of the
// XML layer calls it; callers need not.
void EnsureXmlLibraryReady();

// True when the Shift_JIS spellings resolve to CP932 (the system's converter offers CP932).
bool ShiftJisReadsAsCp932();

}  // namespace orvo
