#pragma once
#include "storage/data_file_record.h"

#include <cstdint>
#include <string>
#include <string_view>

// One POP3 unique id. Record layout (offsets from the record start):
//   0  2  begin mark
//   2  1  status: 0 live, 0x7F deleted
//   3  2  UidlLength L: the UIDL's bytes plus one terminating zero byte
//   5  L  the UIDL's bytes and the zero byte, plain
// 5+L  2  end mark
class TUidlRecord : public TSequentialDataFileRecord {
public:
    // UidlLength is 16 bits: longer UIDLs (POP3 allows 70 characters) are cut to fit.
    static constexpr std::size_t kMaxUidlLength = 65534;

    std::unique_ptr<TDataFileRecord> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;
    // Steps over the UIDL by its length and reads the end mark.
    void Skip(TFileStream& stream) override;

    // What a record keeps of a UIDL: the longest run of whole characters that fits.
    // UIDLs from a server are compared in this form, so that one cut to fit is known.
    static std::string_view StoredForm(std::string_view uidl);
    // Uidl := its stored form, UidlLength := that length + 1.
    void SetUidl(const std::string& text);

    // The record at the start of bytes, as Read would read it from a file holding them
    // (Position is left alone); its length, 0 when bytes end before it does.
    std::size_t Frame(std::string_view bytes);

    std::uint16_t UidlLength = 0;
    std::string Uidl;
};
