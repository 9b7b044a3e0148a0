#pragma once
// The interface of the rule module Filters (Filters.so here, Filters.dll on Windows):
// the two exports and the records the program fills for them. The program includes
// this header to call the module; the module includes nothing of the program.
//
// The records keep the field order and the integer sizes of the original 32-bit layout;
// pointers are native, so their offsets depend on the pointer size. Texts are
// zero-terminated code-page bytes and never null unless marked; "stored lengths"
// count the text's bytes plus one terminating zero byte. Everything a record points to
// belongs to the caller and is valid only during the call.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define FILTERS_CALL __stdcall
#define FILTERS_EXPORT __declspec(dllexport)
#else
#define FILTERS_CALL
#define FILTERS_EXPORT __attribute__((visibility("default")))
#endif

// One text part of the message, in the message record's order.
//               32-bit   64-bit
//   HeaderLength     0        0   (2)
//   padding          2        2   (2)
//   TextLength       4        4   (4)
//   Header           8        8
//   Text            12       16
//   LowerText       16       24
//   CompressedText  20       32   null when the part has no compressed text
//   LowerCompressed 24       40   null when the part has no compressed text
//   size            28       48
struct TFilterTextPartInfo {
    std::uint16_t HeaderLength;
    std::uint16_t Padding;
    std::int32_t TextLength;
    const char* Header;
    const char* Text;
    const char* LowerText;
    const char* CompressedText;
    const char* LowerCompressedText;
};

// One attachment.
//               32-bit   64-bit
//   HeaderLength     0        0   (2)
//   FileNameLength   2        2   (2)
//   Header           4        8
//   FileName         8       16   the saved file's path
//   size            12       24
struct TFilterAttachmentInfo {
    std::uint16_t HeaderLength;
    std::uint16_t FileNameLength;
    const char* Header;
    const char* FileName;
};

// The message.
//                     32-bit   64-bit
//   Priority               0        0   (1) 0 highest … 4 lowest
//   padding                1        1   (7)
//   DateSent               8        8   (8) days since 1899-12-30
//   Size                  16       16   (4) bytes on the server
//   HeaderTextLength      20       20   (2) stored length of HeaderText
//   TextPartCount         22       22   (2)
//   AttachmentCount       24       24   (2)
//   padding               26       26   (2, plus 4 of alignment on 64-bit)
//   HeaderText            28       32   all header lines, CR LF separated
//   LowerHeaderText       32       40
//   Subject               36       48
//   LowerSubject          40       56
//   TextParts             44       64   null when there are none
//   Attachments           48       72   null when there are none
//   size                  52       80
struct TFilterMessageInfo {
    std::uint8_t Priority;
    std::uint8_t Padding1[7];
    double DateSent;
    std::uint32_t Size;
    std::uint16_t HeaderTextLength;
    std::uint16_t TextPartCount;
    std::uint16_t AttachmentCount;
    std::uint16_t Padding2;
    const char* HeaderText;
    const char* LowerHeaderText;
    const char* Subject;
    const char* LowerSubject;
    const TFilterTextPartInfo* TextParts;
    const TFilterAttachmentInfo* Attachments;
};

static_assert(offsetof(TFilterMessageInfo, DateSent) == 8);
static_assert(offsetof(TFilterMessageInfo, Size) == 16);
static_assert(offsetof(TFilterMessageInfo, HeaderTextLength) == 20);
static_assert(offsetof(TFilterMessageInfo, AttachmentCount) == 24);
static_assert(offsetof(TFilterMessageInfo, HeaderText) == (sizeof(void*) == 4 ? 28 : 32));
static_assert(offsetof(TFilterMessageInfo, Attachments) == (sizeof(void*) == 4 ? 48 : 72));
static_assert(sizeof(TFilterMessageInfo) == (sizeof(void*) == 4 ? 52 : 80));
static_assert(offsetof(TFilterTextPartInfo, TextLength) == 4);
static_assert(sizeof(TFilterTextPartInfo) == (sizeof(void*) == 4 ? 28 : 48));
static_assert(sizeof(TFilterAttachmentInfo) == (sizeof(void*) == 4 ? 12 : 24));

// Size of the reason buffer the caller passes: at most 127 bytes and a zero.
constexpr std::size_t kFilterReasonSize = 128;

extern "C" {

// Writes the module's year, month, day and build; the caller combines them into
// year × 1000000 + month × 10000 + day × 100 + build. Returns 1, or 0 (writing
// nothing) when a pointer is null.
FILTERS_EXPORT std::int32_t FILTERS_CALL GetFiltersDllVersion(std::uint16_t* year, std::uint8_t* month,
                                                              std::uint8_t* day, std::uint8_t* serial);

// Classifies one message. currentResult is the program's own outcome (0–6, −2 from a
// friend, −1 nothing matched); the module decides regardless of it. The low byte of
// the result is an action code, or 255 for no decision; only on a decision are the
// reason (zero-terminated, kFilterReasonSize bytes at most) and the recipients set
// (actionExtInfo) written. Re-entrant; never throws.
FILTERS_EXPORT std::int32_t FILTERS_CALL FilterMessage(std::int32_t currentResult, const TFilterMessageInfo* info,
                                                       char* reason, std::uint16_t* actionExtInfo);

} // extern "C"

// The exports as the program looks them up by name.
using TGetFiltersDllVersion = std::int32_t(FILTERS_CALL*)(std::uint16_t*, std::uint8_t*, std::uint8_t*,
                                                          std::uint8_t*);
using TFilterMessage = std::int32_t(FILTERS_CALL*)(std::int32_t, const TFilterMessageInfo*, char*,
                                                   std::uint16_t*);
