/*
 * Checks IniFile on the kinds of files it meets: its own UTF-8 output, hand-edited files with a
 * byte order mark, CRLF endings, comments, quotes and mixed case, and the Turkish code page and
 * UTF-16. Also covered are how readBool treats non-numeric and missing values, that updating
 * rewrites only changed or new keys, and that save leaves an owner-only file with no temporary
 * beside it. Parsing works on bytes through parse and serialize, or on files through load and
 * save.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "session/IniFile.h"
#include "platform/Text.h"

namespace {

using session::IniFile;

using platform::u;

// Returns an empty array when the file cannot be opened, so a missing file shows up as a failed
// content comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE is allowed here only because the helper returns void. A failed open ends the calling
// check at this point.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps only the rwx bits for owner, group and others, so 0600 compares directly. If stat fails,
// the zeroed struct yields 0.
unsigned modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Loading a file that does not exist returns false, and the object stays usable for writing. The
// saved text lists the section once, then keys in the order written, with false stored as "0".
TEST(IniFile, WritesKeysLiterallyAsUtf8AndReadsThemBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ayar.ini");
    IniFile ini;
    EXPECT_FALSE(ini.load(path));
    ini.writeString("kullanici", "isim", u("ÇAĞRI"));
    ini.writeString("kullanici", "sifre", u("ŞİFRE1"));
    ini.writeBool("kullanici", u("hatırla"), false);
    ASSERT_TRUE(ini.save(path));

    EXPECT_EQ(readAll(path), u("[kullanici]\nisim=ÇAĞRI\nsifre=ŞİFRE1\nhatırla=0\n").toUtf8());
    IniFile back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.readString("kullanici", "isim", ""), u("ÇAĞRI"));
    EXPECT_EQ(back.readString("kullanici", "sifre", ""), u("ŞİFRE1"));
    EXPECT_FALSE(back.readBool("kullanici", u("hatırla"), true));
}

// Section and key names match regardless of case, and blanks around "=" and around the value are
// dropped. Surrounding double quotes are removed while the inner space is kept. The isim under
// [Genel] is not read for [kullanici].
TEST(IniFile, ReadsAFileWrittenByHand) {
    // A Windows editor's file: byte-order mark, CRLF, comments, blanks around "=", quotes, another
    // section, names in other case.
    IniFile ini;
    ini.parse(QByteArray("\xEF\xBB\xBF; Korvel\r\n[Genel]\r\nisim=BASKA\r\n\r\n[KULLANICI]\r\n  ISIM = ALİ  \r\n"
                         "sifre=\"GİZLİ 1\"\r\nhatırla = 1\r\n"));
    EXPECT_EQ(ini.readString("kullanici", "isim", "-"), u("ALİ"));
    EXPECT_EQ(ini.readString("kullanici", "sifre", "-"), u("GİZLİ 1"));
    EXPECT_TRUE(ini.readBool("kullanici", u("hatırla"), false));
    EXPECT_EQ(ini.readString("kullanici", "yok", "-"), u("-"));
    EXPECT_EQ(ini.readString("yok", "isim", "-"), u("-"));
}

TEST(IniFile, ReadsTheTurkishCodePageAndUtf16) {
    // "[kullanici]\nisim=IŞIK\nhatırla=0" in windows-1254: Ş = 0xDE, ı = 0xFD.
    IniFile ansi;
    ansi.parse(QByteArray("[kullanici]\r\nisim=I\xDEIK\r\nhat\xFDrla=0\r\n"));
    EXPECT_EQ(ansi.readString("kullanici", "isim", ""), u("IŞIK"));
    EXPECT_FALSE(ansi.readBool("kullanici", u("hatırla"), true));

    const QString text = u("[kullanici]\r\nisim=ÖZGÜR\r\n");
    QByteArray utf16("\xFF\xFE");
    // The QString's UTF-16 code units are appended in the machine's byte order after an FF FE
    // mark. That matches the mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    IniFile wide;
    wide.parse(utf16);
    EXPECT_EQ(wide.readString("kullanici", "isim", ""), u("ÖZGÜR"));
}

// Any integer other than 0 reads as true, including 2 and -1. A non-integer value such as "true"
// or "evet" gives the fallback, as do an empty value and a missing key.
TEST(IniFile, BooleanValuesAsTheProfileFunctionsReadThem) {
    struct Case {
        const char* line;
        bool fallback;
        bool expected;
    };
    const Case cases[] = {
        {"hatırla=1", false, true},  {"hatırla=0", true, false},   {"hatırla=2", false, true},
        {"hatırla=-1", false, true}, {"hatırla=true", false, false}, {"hatırla=evet", true, true},
        {"hatırla=", true, true},    {"", true, true},              {"", false, false},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.parse(QByteArray("[kullanici]\n") + c.line + "\n");
        EXPECT_EQ(ini.readBool("kullanici", u("hatırla"), c.fallback), c.expected) << c.line;
    }
}

// Only changed lines are rewritten, and in the form key=value, so "isim = ESKİ" loses its blanks.
// A new key is added at the end of its section, before the blank line. CRLF endings, the comment
// and the other section stay byte for byte.
TEST(IniFile, UpdatingKeepsTheRestOfTheFileAsItWas) {
    IniFile ini;
    const QByteArray original("; elle yazıldı\r\n[kullanici]\r\nisim = ESKİ\r\nhatırla=1\r\n\r\n[diger]\r\nx=1\r\n");
    ini.parse(original);
    ini.writeString("kullanici", "isim", u("YENİ"));
    ini.writeString("kullanici", "sifre", u("S"));
    ini.writeBool("kullanici", u("hatırla"), true);  // same value: the line stays as written
    EXPECT_EQ(QString::fromUtf8(ini.serialize()),
              u("; elle yazıldı\r\n[kullanici]\r\nisim=YENİ\r\nhatırla=1\r\nsifre=S\r\n\r\n[diger]\r\nx=1\r\n"));

    // A line break in a value cannot start a new entry.
    ini.writeString("kullanici", "sifre", u("A\nsifre=B"));
    IniFile back;
    back.parse(ini.serialize());
    EXPECT_EQ(back.readString("kullanici", "sifre", ""), u("A sifre=B"));
}

// A save, whether of a new file or over a world-writable one, must end with mode 0600 and the
// updated content.
TEST(IniFile, TheFileIsReadableByItsOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ayar.ini");
    IniFile ini;
    ini.writeString("kullanici", "sifre", u("GİZLİ"));
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(modeOf(path), 0600u);

    // An existing file open to everyone is replaced by an owner-only one.
    writeAll(path, "[kullanici]\nisim=A\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_TRUE(ini.load(path));
    ini.writeString("kullanici", "sifre", u("YENİ"));
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(readAll(path), u("[kullanici]\nisim=A\nsifre=YENİ\n").toUtf8());
    // No temporary file is left next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ayar.ini"});
}

// A save into a folder that does not exist returns false and fills the error text passed in. The
// folder is not created.
TEST(IniFile, SavingIntoAMissingFolderFailsWithAReason) {
    QTemporaryDir dir;
    IniFile ini;
    ini.writeString("kullanici", "isim", "A");
    QString error;
    EXPECT_FALSE(ini.save(dir.filePath("yok/ayar.ini"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
