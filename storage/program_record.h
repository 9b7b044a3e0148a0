#pragma once
#include "storage/data_file_record.h"

#include <cstdint>
#include <string>

// The kinds of entries of the programs file.
constexpr std::uint8_t kMailProgramKind = 0;
constexpr std::uint8_t kWebpageKind = 1;

// One mail program or web page the user can start. Stored layout (offsets from the
// record start; texts plain, zero-padded):
//      0    2  begin mark
//      2    1  status
//      3    4  Id
//      7    1  Kind
//      8  260  Name
//    268  260  Target (a program's path, as the file system names it, or a page's URL)
//    528  256  Parameters
//    784  260  StartPosition (working folder, as the file system names it)
//   1044    1  RunMode
//   1045  512  Comment
//   1557    2  end mark
class TProgramRecord : public TRandomDataFileRecord {
public:
    static constexpr int kNameSize = 260;
    static constexpr int kTargetSize = 260;
    static constexpr int kParametersSize = 256;
    static constexpr int kStartPositionSize = 260;
    static constexpr int kCommentSize = 512;

    TProgramRecord();

    std::unique_ptr<TDataFileRecord> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    // Every field to its default.
    void Clear();
    // Every field but Id.
    void Assign(const TProgramRecord& other);
    // What ShellOpen takes: a program's path as it is, a page's address as UTF-8.
    std::string OpenTarget() const;

    std::uint8_t Kind = kMailProgramKind;
    std::string Name;
    std::string Target;
    std::string Parameters;
    std::string StartPosition;
    std::uint8_t RunMode = 0; // 0 normal window, 1 minimised, 2 maximised
    std::string Comment;
};
