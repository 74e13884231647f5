// CP932 (Windows-31J) conversion for libxml2 through lookup tables.
//
// Every entry of the tables is asked of the system's iconv once, so each byte sequence converts
// exactly as iconv converts it (user-defined characters and one-way mappings such as U+00A5 to
// 5C included) while a document pays one iconv call per distinct character instead of iconv's
// per-character overhead. Thread-safe.
//
// Both functions follow libxml2's converter convention with the results of its iconv wrapper:
// on return `*inlen` holds the bytes consumed and `*outlen` the bytes written, and the result is
// 0 when all input was converted, -1 when the output is full, -2 at a sequence that cannot be
// converted (`*inlen` then ends before it), -3 when the input ends inside a character. A null
// `in` converts nothing and returns 0.
#pragma once

namespace orvo {

// Registers the converter with libxml2 under the name "CP932", ahead of iconv. False (nothing
// registered; libxml2 keeps using iconv) when iconv has no CP932. Call once, after
// xmlInitParser.
bool RegisterCp932Codec();

// CP932 bytes to UTF-8.
int Cp932ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen);
// UTF-8 to CP932 bytes.
int Utf8ToCp932(unsigned char* out, int* outlen, const unsigned char* in, int* inlen);

}  // namespace orvo
