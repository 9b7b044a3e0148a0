#include "platform/registry.h"

#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

const char kCurrentUser[] = "HKEY_CURRENT_USER";

// UTF-8 text as regedit writes it: UTF-16LE after a byte-order mark.
std::string Utf16File(const std::string& utf8)
{
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // UTF-16LE needs at most two output bytes per UTF-8 input byte, so four per byte leaves room.
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // outLeft is what iconv left unfilled, so cutting it off keeps just the bytes written.
    out.resize(out.size() - outLeft);
    // FF FE is the UTF-16LE byte-order mark that marks this form of export.
    return "\xFF\xFE" + out;
}

std::string StringOf(const TRegistry& registry, const std::string& key, const std::string& name)
{
    const TRegistryValue* value = registry.FindValue(TRegistryRoot::CurrentUser, key, name);
    std::string text;
    return value && value->ReadString(text) ? CodePageToUtf8(text) : "<none>";
}

} // namespace

// A version 5 export as regedit writes it (UTF-16LE): keys with implied parents,
// subkeys in the registry's order, every value form, later lines replacing earlier ones.
TEST(Registry, ReadsARegeditExport)
{
    TTempHome home;
    const std::string file = home("export.reg");
    // The export has a key whose parents are never listed, a comment and the default value @. It
    // has escaped quotes and backslashes and non-ASCII names. It has dword, hex(2) and hex values,
    // with one hex value continued after a trailing backslash. It has a value deleted with =-, an
    // unreadable dword and a key given only through a deeper subkey. It has a second section for
    // alpha in capitals, a key added and then deleted with [-...], and an unknown root.
    WriteFileBytes(file, Utf16File(std::string("Windows Registry Editor Version 5.00\r\n\r\n") +
                                   "[" + kCurrentUser + "\\Software\\Test\\Zeta]\r\n"
                                   "\"Name\"=\"zeta\"\r\n\r\n"
                                   "; a comment\r\n"
                                   "[" + kCurrentUser + "\\Software\\Test\\alpha]\r\n"
                                   "@=\"the default\"\r\n"
                                   "\"Quoted\"=\"say \\\"hi\\\" C:\\\\dir\"\r\n"
                                   "\"名称\"=\"邮件帐户\"\r\n"
                                   "\"Port\"=dword:0000006e\r\n"
                                   "\"Big\"=dword:ffffffff\r\n"
                                   "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                                   "\"Blob\"=hex:01,02,\\\r\n"
                                   "  03,04\r\n"
                                   "\"Gone\"=\"x\"\r\n"
                                   "\"Gone\"=-\r\n"
                                   "\"Bad\"=dword:xyz\r\n\r\n"
                                   "[" + kCurrentUser + "\\Software\\Test\\Mid_Key\\Deep]\r\n"
                                   "[" + kCurrentUser + "\\Software\\Test\\ALPHA]\r\n"
                                   "\"port\"=dword:00000019\r\n"
                                   "[" + kCurrentUser + "\\Software\\Test\\Removed]\r\n"
                                   "\"Name\"=\"x\"\r\n"
                                   "[-" + kCurrentUser + "\\Software\\Test\\Removed]\r\n"
                                   "[HKEY_NOWHERE\\Software]\r\n"
                                   "\"Name\"=\"lost\"\r\n"));
    TRegistry registry(file);
    ASSERT_TRUE(registry.Loaded());

    // Subkey names are ordered regardless of case and keep their first spelling: alpha rather than
    // the later ALPHA. Mid_Key exists only because of its Deep subkey.
    EXPECT_EQ(registry.SubKeyNames(TRegistryRoot::CurrentUser, "Software\\test"),
              (std::vector<std::string>{"alpha", "Mid_Key", "Zeta"}));
    EXPECT_TRUE(registry.KeyExists(TRegistryRoot::CurrentUser, "software\\TEST\\mid_key"));
    // Deleting a key with the minus form removes it along with the value set in it before.
    EXPECT_FALSE(registry.KeyExists(TRegistryRoot::CurrentUser, "Software\\Test\\Removed"));
    // Keys are kept per root, so nothing appears under the local machine root.
    EXPECT_FALSE(registry.KeyExists(TRegistryRoot::LocalMachine, "Software\\Test"));
    EXPECT_TRUE(registry.SubKeyNames(TRegistryRoot::CurrentUser, "Software\\Test\\Nothing").empty());

    const std::string alpha = "Software\\Test\\Alpha";
    EXPECT_EQ(StringOf(registry, alpha, ""), "the default");
    // In the file, a backslash before a quote or before another backslash stands for that one
    // character.
    EXPECT_EQ(StringOf(registry, alpha, "quoted"), "say \"hi\" C:\\dir");
    // Non-ASCII value names are matched in the code page, so the name is converted before the
    // lookup.
    EXPECT_EQ(StringOf(registry, alpha, Utf8ToCodePage("名称")), "邮件帐户");
    // hex(2) data here is UTF-16LE with a terminating null, and it reads back as text without the
    // null.
    EXPECT_EQ(StringOf(registry, alpha, "Expand"), "%A%");
    EXPECT_EQ(StringOf(registry, "Software\\Test\\Zeta", "NAME"), "zeta");
    // A value deleted with =- is gone, and one whose dword data cannot be parsed is never stored.
    EXPECT_EQ(registry.FindValue(TRegistryRoot::CurrentUser, alpha, "Gone"), nullptr);
    EXPECT_EQ(registry.FindValue(TRegistryRoot::CurrentUser, alpha, "Bad"), nullptr);

    std::int32_t number = 0;
    // dword:0000006e is 110, so reading 25 proves that port in the later ALPHA section replaced
    // Port.
    const TRegistryValue* port = registry.FindValue(TRegistryRoot::CurrentUser, alpha, "Port");
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->ReadInteger(number));
    EXPECT_EQ(number, 25); // the later section of the same key replaced it
    std::string text;
    EXPECT_FALSE(port->ReadString(text));
    EXPECT_TRUE(registry.FindValue(TRegistryRoot::CurrentUser, alpha, "Big")->ReadInteger(number));
    // dword:ffffffff is read as a signed 32-bit integer, hence -1.
    EXPECT_EQ(number, -1);
    const TRegistryValue* blob = registry.FindValue(TRegistryRoot::CurrentUser, alpha, "Blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->Type, kRegBinary);
    // The backslash continuation joins the two lines of hex bytes into four bytes.
    EXPECT_EQ(blob->Data, std::string("\x01\x02\x03\x04"));
    EXPECT_FALSE(blob->ReadInteger(number));
    // alpha does not pick up the Name lines that follow the later sections.
    EXPECT_EQ(registry.FindValue(TRegistryRoot::CurrentUser, alpha, "Name"), nullptr);
}

// REGEDIT4 files are in the code page, string data given as hex included; version 5
// files without a byte-order mark are UTF-8.
TEST(Registry, ReadsCodePageAndUtf8Exports)
{
    TTempHome home;
    const std::string gb = Utf8ToCodePage("张三");
    std::string hex;
    // Each code-page byte becomes two lowercase hex digits and a comma, the form of hex data in an
    // export; the 00 appended after them ends the string.
    for (unsigned char c : gb) {
        static const char digits[] = "0123456789abcdef";
        hex += std::string{digits[c >> 4], digits[c & 15]} + ",";
    }
    WriteFileBytes(home("old.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\" + gb + "]\r\n\"Name\"=\"" + gb +
                                        "\"\r\n\"Hex\"=hex(2):" + hex + "00\r\n");
    TRegistry old(home("old.reg"));
    ASSERT_TRUE(old.Loaded());
    // The key name read from the file stays in the code page.
    EXPECT_EQ(old.SubKeyNames(TRegistryRoot::CurrentUser, "Software"), std::vector<std::string>{gb});
    EXPECT_EQ(StringOf(old, "Software\\" + gb, "Name"), "张三");
    // In a REGEDIT4 file hex(2) data holds code-page bytes rather than UTF-16LE, so it reads back
    // as the same text.
    EXPECT_EQ(StringOf(old, "Software\\" + gb, "Hex"), "张三");

    WriteFileBytes(home("utf8.reg"), "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\键]\n"
                                     "\"Name\"=\"值\"\n");
    TRegistry utf8(home("utf8.reg"));
    // Without a byte-order mark a version 5 file is read as UTF-8 and stored in the code page, so
    // the key is looked up by its code-page spelling.
    EXPECT_EQ(StringOf(utf8, "Software\\" + Utf8ToCodePage("键"), "Name"), "值");
}

TEST(Registry, AnythingElseIsAnEmptyRegistry)
{
    TTempHome home;
    // The file has no header line, so it is not an export even though its lines have the right
    // form.
    WriteFileBytes(home("notes.reg"), "[HKEY_CURRENT_USER\\Software]\n\"Name\"=\"x\"\n");
    // A missing file and an empty name under the temporary home are rejected in the same way.
    for (const std::string& file : {home("notes.reg"), home("missing.reg"), home("")}) {
        TRegistry registry(file);
        EXPECT_FALSE(registry.Loaded()) << file;
        EXPECT_FALSE(registry.KeyExists(TRegistryRoot::CurrentUser, "Software")) << file;
        EXPECT_EQ(registry.FindValue(TRegistryRoot::CurrentUser, "Software", "Name"), nullptr) << file;
    }
}
