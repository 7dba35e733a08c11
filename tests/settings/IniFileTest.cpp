/*
 * Exercises IniFile, a reader and writer of Windows-style profile files, along with splitFields.
 * Reads are checked against many byte layouts for one key. Changes are checked by the exact bytes
 * left behind, so unchanged lines, line ends and per-line encodings must survive. Further tests
 * cover missing files and unusable paths, batched changes through update on an IniDocument, a
 * size-limited write that must fail while keeping the file and its mode and reporting why, and
 * writes through symbolic links.
 */
#include "settings/IniFile.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace plova;

namespace {

// The marker text keeps a missing file apart from an empty one in the byte comparisons.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class IniFileTest : public ::testing::Test
{
protected:
    QString folder = test::freshFolder(QStringLiteral("ini"));
    QString path = folder + QStringLiteral("/settings.ini");
    // One IniFile serves the whole fixture. The cases rewrite the file under it and expect each
    // read to see the bytes written just before.
    IniFile ini{path};

    // Returns a copy of the fixture's IniFile after replacing the file's bytes.
    IniFile withContent(const QByteArray &bytes)
    {
        writeBytes(path, bytes);
        return ini;
    }
};

struct ReadCase
{
    const char *what;
    QByteArray file;
    const char *section;
    const char *key;
    QString expected; // "<fallback>" when the key must count as missing
};

// No case stores this fallback, so a key read as empty is told apart from a key counted as
// missing.
const QString kFallback = QStringLiteral("<fallback>");

TEST_F(IniFileTest, ReadsValuesLikeWindowsProfiles)
{
    const ReadCase cases[] = {
        {"plain", "[MAIN]\nREADER=a,b\n", "MAIN", "READER", "a,b"},
        {"blanks around names, '=' and value", "  [ MAIN ]  \n  READER  =  NAME001, Lab reader 2 ,0 \t\n", "MAIN",
         "READER", "NAME001, Lab reader 2 ,0"},
        {"section and key without case", "[main]\nreader=x\n", "MAIN", "READER", "x"},
        {"CRLF line ends", "[Tag]\r\n0001=NAME001,Tag0001,0123456789ABCDEF\r\n[MAIN]\r\nTAG=,\r\n", "Tag", "0001",
         "NAME001,Tag0001,0123456789ABCDEF"},
        {"no line end after the last line", "[MAIN]\r\nTAG=x,y", "MAIN", "TAG", "x,y"},
        {"Latin-1 bytes",
         "[Tag]\n0001=NAME001,K\xfchlraum \xb0"
         "C,ABC\n",
         "Tag", "0001", QStringLiteral("NAME001,K\u00fchlraum \u00b0C,ABC")},
        {"UTF-8 with BOM", "\xef\xbb\xbf[Tag]\n0001=,K\xc3\xbchl,1\n", "Tag", "0001", QStringLiteral(",K\u00fchl,1")},
        {"UTF-8 line beside a Latin-1 line",
         "[Tag]\n0001=,K\xfchl,1\n0002=,\xd0\x9c\xd0\xbe\xd1\x80\xd0\xbe\xd0\xb7,2\n", "Tag", "0002",
         QStringLiteral(",\u041c\u043e\u0440\u043e\u0437,2")},
        {"Latin-1 line beside a UTF-8 line",
         "[Tag]\n0001=,K\xfchl,1\n0002=,\xd0\x9c\xd0\xbe\xd1\x80\xd0\xbe\xd0\xb7,2\n", "Tag", "0001",
         QStringLiteral(",K\u00fchl,1")},
        {"'=' inside the value", "[A]\nK=a=b\n", "A", "K", "a=b"},
        {"first of two equal keys", "[A]\nK=1\nk=2\n", "A", "K", "1"},
        {"second block of the same section", "[A]\nX=1\n[B]\nK=b\n[a]\nK=2\n", "A", "K", "2"},
        {"line without '=' is an empty value", "[A]\nK\n", "A", "K", ""},
        {"missing key", "[A]\nK=1\n", "A", "L", kFallback},
        {"key of another section", "[A]\nK=1\n[B]\n", "B", "K", kFallback},
        {"key above every section", "K=1\n[A]\n", "A", "K", kFallback},
        {"comment line", "[A]\n;K=1\n", "A", "K", kFallback},
        {"empty file", "", "A", "K", kFallback},
        {"binary garbage", QByteArray("\0\xff[\n=\r\r\n]]=", 11), "A", "K", kFallback},
    };
    // Section and key names match without case and with blanks trimmed. The value is trimmed only
    // at its ends, and the split is at the first '='. A repeated key gives its first value, and a
    // later block of the same section is searched too. Each line is read on its own: one whose
    // bytes form UTF-8 reads as UTF-8, another as Latin-1. Lines above the first section, ';'
    // lines and garbage give the fallback.
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withContent(c.file).readString(c.section, c.key, kFallback), c.expected);
    }
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreatedByReading)
{
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString("MAIN", "READER", "fb"), "fb");
    EXPECT_TRUE(ini.keys("Tag").isEmpty());
    // Deleting and erasing on a missing file count as success and still create nothing. Only
    // createIfMissing makes the file, and it makes it empty.
    EXPECT_TRUE(ini.deleteKey("MAIN", "READER"));
    EXPECT_TRUE(ini.eraseSection("Tag"));
    EXPECT_FALSE(ini.exists());
    EXPECT_TRUE(ini.createIfMissing());
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(fileBytes(path), "");
}

TEST_F(IniFileTest, KeysMergeSectionsOfTheSameNameInFileOrder)
{
    withContent("[Tag]\n0001=a\n0002=b\n[MAIN]\nREADER=x\n[tag]\n0003=c\n0001=z\n");
    // Blocks named Tag and tag merge in file order, and 0001, present in both, is listed once at
    // its first place.
    EXPECT_EQ(ini.keys("TAG"), QStringList({"0001", "0002", "0003"}));
    EXPECT_EQ(ini.keys("main"), QStringList({"READER"}));
}

struct ChangeCase
{
    const char *what;
    QByteArray before;
    // Returns true when the change did what the case expects; the refusal cases negate the write's
    // result.
    std::function<bool(const IniFile &)> change;
    QByteArray after;
};

TEST_F(IniFileTest, ChangesRewriteOnlyWhatTheyTouch)
{
    // A replaced line takes the caller's key spelling and no blanks around '='. A new key lands
    // after the last key of its section, before a blank line. New lines follow the file's CRLF or
    // LF and are UTF-8, while untouched lines keep their bytes; a changed line keeps its own line
    // end. Deleting leaves an emptied block's header, and erasing drops every header.
    const ChangeCase cases[] = {
        {"write creates the file", "", [](const IniFile &f) { return f.writeString("MAIN", "READER", "v"); },
         "[MAIN]\nREADER=v\n"},
        {"write replaces a key matched without case, keeping the rest", "; kept\n[Main]\nreader = old\nTAG=,\n",
         [](const IniFile &f) { return f.writeString("MAIN", "READER", "new value, two"); },
         "; kept\n[Main]\nREADER=new value, two\nTAG=,\n"},
        {"new key goes to the end of its section, before the blank line", "[MX530]\nNAME001=a\n\n[MAIN]\nREADER=x\n",
         [](const IniFile &f) { return f.writeString("mx530", "NAME002", "b"); },
         "[MX530]\nNAME001=a\nNAME002=b\n\n[MAIN]\nREADER=x\n"},
        {"new section is appended", "[A]\nK=1\n", [](const IniFile &f) { return f.writeString("Tag", "0001", ",n,u"); },
         "[A]\nK=1\n[Tag]\n0001=,n,u\n"},
        {"CRLF file keeps CRLF", "[A]\r\nK=1\r\n", [](const IniFile &f) { return f.writeString("A", "L", "2"); },
         "[A]\r\nK=1\r\nL=2\r\n"},
        {"Latin-1 line is kept as it was, the new line is UTF-8", "[A]\nK=K\xfchl\n",
         [](const IniFile &f) { return f.writeString("A", "L", "\u00b0"); }, "[A]\nK=K\xfchl\nL=\xc2\xb0\n"},
        {"a changed Latin-1 line becomes UTF-8, the others keep their bytes",
         "\xef\xbb\xbf[Tag]\r\n0001=,K\xfchl,1\r\n0002=,\xd0\x9c\xd0\xbe\xd1\x80\xd0\xbe\xd0\xb7,2\n0003=,\xb0,3\r\n",
         [](const IniFile &f) { return f.writeString("Tag", "0003", ",\u00b0C,3"); },
         "\xef\xbb\xbf[Tag]\r\n0001=,K\xfchl,1\r\n0002=,\xd0\x9c\xd0\xbe\xd1\x80\xd0\xbe\xd0\xb7,2\n0003=,\xc2\xb0"
         "C,3\r\n"},
        {"delete removes every copy of the key", "[A]\nK=1\nX=0\nk=2\n[a]\nK=3\n[B]\nK=4\n",
         [](const IniFile &f) { return f.deleteKey("A", "K"); }, "[A]\nX=0\n[a]\n[B]\nK=4\n"},
        {"erase removes every block of the section", "[Tag]\n0001=a\n[MAIN]\nREADER=x\n[TAG]\n0002=b\n",
         [](const IniFile &f) { return f.eraseSection("tag"); }, "[MAIN]\nREADER=x\n"},
        {"key with '=' is refused", "[A]\nK=1\n", [](const IniFile &f) { return !f.writeString("A", "K=2", "x"); },
         "[A]\nK=1\n"},
        {"value with a line break is refused", "[A]\nK=1\n",
         [](const IniFile &f) { return !f.writeString("A", "K", "x\n[B]"); }, "[A]\nK=1\n"},
        {"section with ']' is refused", "[A]\nK=1\n", [](const IniFile &f) { return !f.writeString("A]", "K", "x"); },
         "[A]\nK=1\n"},
    };
    // Each case starts from no file, or from exactly its before bytes, and must leave exactly its
    // after bytes.
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (!c.before.isEmpty())
            writeBytes(path, c.before);
        EXPECT_TRUE(c.change(ini));
        EXPECT_EQ(fileBytes(path), c.after);
    }
}

TEST_F(IniFileTest, WrittenValuesReadBackAndNoTemporaryFileStays)
{
    ASSERT_TRUE(ini.writeString("MX530", "NAME001", "Lab reader 2,0,COM3,9600,e,8,1"));
    ASSERT_TRUE(ini.writeString("MAIN", "TAG", ","));
    EXPECT_EQ(ini.readString("mx530", "name001"), "Lab reader 2,0,COM3,9600,e,8,1");
    EXPECT_EQ(ini.readString("MAIN", "TAG"), ",");
    // Hidden files are listed too, so a leftover temporary file would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"settings.ini"}));
}

TEST_F(IniFileTest, UpdateAppliesManyChangesAtOnceOrNone)
{
    withContent("[Tag]\n0001=a\n");
    // A callback returning false discards every change made to the document, and the file stays
    // byte for byte.
    EXPECT_FALSE(ini.update([](IniDocument &doc) {
        doc.removeKey("Tag", "0001");
        return false;
    }));
    EXPECT_EQ(fileBytes(path), "[Tag]\n0001=a\n");
    // A true return writes all changes at once. The removed key leaves its Tag header, the new key
    // goes under it, and MAIN is appended.
    EXPECT_TRUE(ini.update([](IniDocument &doc) {
        doc.removeKey("Tag", "0001");
        return doc.setValue("Tag", "0002", "b") && doc.setValue("MAIN", "TAG", "u,n");
    }));
    EXPECT_EQ(fileBytes(path), "[Tag]\n0002=b\n[MAIN]\nTAG=u,n\n");
}

TEST_F(IniFileTest, WritesFailWithoutTouchingAnythingWhenThePathIsUnusable)
{
    const IniFile inMissingFolder(folder + QStringLiteral("/missing/settings.ini"));
    EXPECT_FALSE(inMissingFolder.writeString("A", "K", "1"));
    EXPECT_FALSE(inMissingFolder.createIfMissing());

    // This puts a folder at the file's own path. Writes and deletes must fail, reads give the
    // fallback, and the folder stays.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    EXPECT_FALSE(ini.exists());
    EXPECT_FALSE(ini.writeString("A", "K", "1"));
    EXPECT_FALSE(ini.deleteKey("A", "K"));
    EXPECT_EQ(ini.readString("A", "K", "fb"), "fb");
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A full disk: the write fails part way, and the settings stay as they were.
TEST_F(IniFileTest, FailedWriteLeavesTheFileAsItWasAndSaysWhy)
{
    // Twenty tag lines make every full rewrite of this file pass the 64-byte limit set below.
    QByteArray before = "[MX530]\nNAME001=Lab reader,1,127.0.0.1,5001\n[Tag]\n";
    for (int i = 1; i <= 20; ++i)
        before += QByteArray("00") + QByteArray::number(10 + i) + "=NAME001,Tag" + QByteArray::number(i)
                  + ",0123456789ABCDEF\n";
    writeBytes(path, before);
    // This mode has no group or other bits, so the later check shows that the rewrite keeps the
    // mode.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    QStringList reports;
    // The callback gets the file path and the reason for each failed write, so two failures give
    // four entries.
    const IniFile reporting(path, [&](const QString &file, const QString &reason) { reports << file << reason; });
    {
        // Both writes below fail while fullDisk is in scope.
        test::FileSizeLimit fullDisk(64);
        EXPECT_FALSE(reporting.writeString("MX530", "NAME002", "Second,1,127.0.0.1,5002"));
        EXPECT_FALSE(reporting.deleteKey("Tag", "0011"));
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"settings.ini"}));
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports[0], path);
    EXPECT_TRUE(reports[1].contains(QStringLiteral("File too large"))) << reports[1].toStdString();
    EXPECT_EQ(writeFailureText(reports[0], reports[1]),
              QStringLiteral("Cannot save %1 (%2). The file is as it was before.").arg(path, reports[1]));

    // Once there is room again the same write goes through, keeping the mode.
    EXPECT_TRUE(reporting.writeString("MX530", "NAME002", "Second,1,127.0.0.1,5002"));
    EXPECT_EQ(reporting.readString("MX530", "NAME002"), "Second,1,127.0.0.1,5002");
    EXPECT_EQ(reporting.keys("Tag").size(), 20);
    // ReadUser and WriteUser appear beside the owner bits because Qt reports the current user's
    // rights in them, and the test's user owns the file.
    EXPECT_EQ(QFile::permissions(path),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A successful write does not call the callback.
    EXPECT_EQ(reports.size(), 4);
}

// Settings kept elsewhere behind a link: the link stays, the file it ends at
// gets the change, and the new file is made in that file's folder.
TEST_F(IniFileTest, WritesThroughSymbolicLinks)
{
    const QString elsewhere = test::freshFolder(QStringLiteral("ini-elsewhere"));
    const QString real = elsewhere + QStringLiteral("/real.ini");
    writeBytes(real, "[Tag]\n0001=a\n");
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const struct
    {
        const char *what;
        QString linkTo;
    } cases[] = {
        {"absolute", real},
        {"relative", QDir(folder).relativeFilePath(real)},
        {"through a second link", elsewhere + QStringLiteral("/hop.ini")},
    };
    // hop.ini links by the relative name real.ini, which resolves inside its own folder, giving
    // path a two-step chain.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.ini"), elsewhere + QStringLiteral("/hop.ini")));
    for (const auto &c : cases) {
        QFile::remove(path);
        // A relative target resolves against folder, where the link lives.
        ASSERT_TRUE(QFile::link(c.linkTo, path)) << c.what;
        ASSERT_TRUE(ini.writeString("Tag", "0002", c.what)) << c.what;
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << c.what;
        EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(real).canonicalFilePath()) << c.what;
        EXPECT_EQ(fileBytes(real), QByteArray("[Tag]\n0001=a\n0002=") + c.what + "\n") << c.what;
        EXPECT_EQ(QFile::permissions(real),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
            << c.what;
        // System lists links as well, and only hop.ini and real.ini may be in the real file's
        // folder, so no temporary file stays there.
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList({"hop.ini", "real.ini"}))
            << c.what;
    }

    // A link to a file not there yet makes that file; a loop of links is
    // refused and left as it was.
    const QString later = elsewhere + QStringLiteral("/later.ini");
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(later, path));
    // The write makes later.ini holding only the new section and leaves path a link.
    ASSERT_TRUE(ini.writeString("A", "K", "1"));
    EXPECT_EQ(fileBytes(later), "[A]\nK=1\n");
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    const QString loop = folder + QStringLiteral("/loop.ini");
    ASSERT_TRUE(QFile::link(loop, folder + QStringLiteral("/loop2.ini")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/loop2.ini"), loop));
    QString reason;
    // replaceFile is called directly on the loop and must fail, give a reason and leave loop a
    // link.
    EXPECT_FALSE(replaceFile(loop, "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
}

TEST(SplitFieldsTest, SplitsAtCommasOnlyKeepingBlanks)
{
    // Splits at every comma and trims nothing. An empty text gives one empty field, and a lone
    // comma gives two.
    EXPECT_EQ(splitFields(" a , b,,c "), QStringList({" a ", " b", "", "c "}));
    EXPECT_EQ(splitFields(""), QStringList({""}));
    EXPECT_EQ(splitFields(","), QStringList({"", ""}));
}

} // namespace
