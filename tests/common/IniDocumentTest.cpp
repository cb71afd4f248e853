#include "common/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/WholeFile.h"

#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct TRead {
    std::string Section;
    std::string Key;
    std::string Value; // "<default>" when the key is not found
};

struct TIniCase {
    const char* Name;
    std::string FileBytes;
    std::vector<std::string> Sections;
    std::vector<TRead> Reads;
    std::string Rewritten;
};

// A hand-made UTF-16 file: ASCII Text widened, each unit in the given byte order, after the mark.
std::string Utf16File(std::string_view Text, bool BigEndian) {
    std::string Bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char C : Text) {
        Bytes += BigEndian ? '\0' : C;
        Bytes += BigEndian ? C : '\0';
    }
    return Bytes;
}

class IniDocumentTest : public testing::Test {
protected:
    TIniDocument Open(const std::string& Bytes) {
        Folder.WriteDataFile("test.ini", Bytes);
        return ReadIniFile(Folder.DataFile("test.ini").string());
    }

    TTempDataFolder Folder;
};

TEST_F(IniDocumentTest, ReadsAndRewritesFiles) {
    const TIniCase Cases[] = {
        {"canonical file",
         "[A]\r\nk=v\r\n\r\n[B]\r\nx=y\r\n",
         {"A", "B"},
         {{"A", "k", "v"}, {"B", "x", "y"}},
         "[A]\r\nk=v\r\n\r\n[B]\r\nx=y\r\n"},
        {"trimming, other line ends, no final line end",
         " \t[ Sec  One ]\t\n\n  Key  =  a = b \t\r\rEmpty=\x01\r\n\x7f=\x7f\r\nLast =1",
         {" Sec  One "},
         {{" Sec  One ", "key", "a = b"},
          {" sec  one ", "EMPTY", ""},
          {"Sec  One", "Key", "<default>"},
          {" Sec  One ", "last", "1"},
          {" Sec  One ", "\x7f", "\x7f"}},
         "[ Sec  One ]\r\nKey=a = b\r\nEmpty=\r\n\x7f=\x7f\r\nLast=1\r\n"},
        {"case-insensitive look-up, first match wins, duplicate sections both listed",
         "[Dup]\r\nk=1\r\nK=2\r\n[dup]\r\nk=3\r\nnew=4\r\n",
         {"Dup", "dup"},
         {{"DUP", "k", "1"}, {"dup", "NEW", "<default>"}},
         "[Dup]\r\nk=1\r\nK=2\r\n\r\n[dup]\r\nk=3\r\nnew=4\r\n"},
        {"comments and stray lines stay; leading lines from the first comment on",
         "junk\r\nearly=1\r\n; head\r\nafter\r\nx=1\r\n[S]\r\n  ; inside\r\nstray "
         "line\r\n\"q\"=\"quoted\"\r\n=v\r\n"
         "#k=2\r\n[incomplete\r\n",
         {"S"},
         {{"S", "\"q\"", "\"quoted\""},
          {"S", "#k", "2"},
          {"S", "stray line", "<default>"},
          {"S", "; inside", "<default>"},
          {"S", "", "<default>"}},
         "; head\r\n=after\r\nx=1\r\n[S]\r\n; inside\r\n=stray "
         "line\r\n\"q\"=\"quoted\"\r\n=v\r\n#k=2\r\n=[incomplete\r\n"},
        {"sections that can never be found",
         "[;hidden]\r\nk=v\r\n[]\r\nk=w\r\n[a]b]\r\nk=x\r\n",
         {"", "a]b"},
         {{";hidden", "k", "<default>"}, {"", "k", "<default>"}, {"A]B", "k", "x"}},
         "[;hidden]\r\nk=v\r\n\r\n[]\r\nk=w\r\n\r\n[a]b]\r\nk=x\r\n"},
        {"empty sections and only blank lines",
         "\r\n \r\n[A]\r\n\r\n\r\n[B]\r\n\r\n",
         {"A", "B"},
         {},
         "[A]\r\n\r\n[B]\r\n"},
        {"comment-only file", "\r\n ; just this \r\n", {}, {}, "; just this\r\n"},
        {"empty file", "", {}, {{"A", "k", "<default>"}}, ""},
        {"UTF-8 mark kept",
         "\xEF\xBB\xBF[\xC3\x84]\nk=\xC3\xBC\n",
         {"\xC3\x84"},
         {{"\xC3\x84", "K", "\xC3\xBC"}},
         "\xEF\xBB\xBF[\xC3\x84]\r\nk=\xC3\xBC\r\n"},
        {"UTF-16 LE kept",
         Utf16File("[S]\nk=v\n", false),
         {"S"},
         {{"s", "k", "v"}},
         Utf16File("[S]\r\nk=v\r\n", false)},
        {"UTF-16 BE kept",
         Utf16File("[S]\nk=v\n", true),
         {"S"},
         {{"s", "k", "v"}},
         Utf16File("[S]\r\nk=v\r\n", true)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TIniDocument Ini = Open(Case.FileBytes);
        EXPECT_EQ(Ini.ReadSections(), Case.Sections);
        for (const auto& Read : Case.Reads)
            EXPECT_EQ(Ini.ReadString(Read.Section, Read.Key, "<default>"), Read.Value)
                << "[" << Read.Section << "] " << Read.Key;
        EXPECT_EQ(Ini.ToBytes(), Case.Rewritten);
        EXPECT_FALSE(Ini.HasUnsavedChanges());
    }
}

TEST_F(IniDocumentTest, WritesReplaceInPlaceAndAppendAtTheEnd) {
    TIniDocument Ini = Open("; note\r\n[General]\r\nA=1\r\n; comment\r\nb=2\r\n\r\n[Other]\r\nc=3\r\n");
    Ini.WriteString("GENERAL", "B", "two");     // found ignoring case: replaced where it is
    Ini.WriteString("general", "New", " x=y "); // appended after the comment, blanks kept
    Ini.WriteString("Third", "k", "v");         // a new section at the end
    Ini.WriteString("Other", "d", "one\ntwo");  // cannot split into two lines
    EXPECT_TRUE(Ini.HasUnsavedChanges());
    EXPECT_EQ(Ini.ToBytes(), "; note\r\n[General]\r\nA=1\r\n; comment\r\nb=two\r\nNew= x=y \r\n\r\n"
                             "[Other]\r\nc=3\r\nd=one two\r\n\r\n[Third]\r\nk=v\r\n");
}

TEST_F(IniDocumentTest, WritesThatWouldReadBackDifferentlyAreRefused) {
    struct TCase {
        std::string Section;
        std::string Key;
        std::string Why;
    };
    const TCase Cases[] = {
        {"", "k", "a section needs a name"},
        {";s", "k", "a section whose name begins with \";\" is a comment"},
        {"s", "", "a key needs a name"},
        {"s", "a=b", "a key cannot hold \"=\", which ends it"},
        {"s", ";k", "a key that begins with \";\" or \"[\" reads as a comment or a section"},
        {"s", "[k", "a key that begins with \";\" or \"[\" reads as a comment or a section"},
        {"s", " ", "a key cannot begin or end with a blank, which reading removes"},
        {"s", "k\t", "a key cannot begin or end with a blank, which reading removes"},
        {"s", "a\nb", "a name cannot hold a line break"},
        {"a\r\n[b", "k", "a name cannot hold a line break"},
    };
    TIniDocument Ini = Open("[s]\r\nk=v\r\n");
    for (const TCase& Case : Cases) {
        EXPECT_EQ(ErrorOf([&] { Ini.WriteString(Case.Section, Case.Key, "]"); }),
                  "The setting \"" + Case.Key + "\" of \"" + Case.Section + "\" cannot be written to \"" +
                      Ini.FilePath() + "\": " + Case.Why + ".");
    }
    EXPECT_FALSE(Ini.HasUnsavedChanges());
    EXPECT_EQ(Ini.ToBytes(), "[s]\r\nk=v\r\n");

    // What the reader does take back as written is allowed, odd as it looks.
    Ini.WriteString("[a]b]", "x]", "[y]");
    Ini.WriteString(" s p ", "k;", "=v");
    const std::string Bytes = Ini.ToBytes();
    const TIniDocument Reread = Open(Bytes);
    EXPECT_EQ(Reread.ReadSections(), (std::vector<std::string>{"s", "[a]b]", " s p "}));
    EXPECT_EQ(Reread.ReadString("[a]b]", "x]", ""), "[y]");
    EXPECT_EQ(Reread.ReadString(" s p ", "k;", ""), "=v");
}

TEST_F(IniDocumentTest, AFileTooBigToReadBackIsNotWritten) {
    TIniDocument Ini = Open("[s]\r\nk=old\r\n");
    Ini.WriteString("s", "k", std::string(MaxWholeFileBytes, 'v'));
    EXPECT_EQ(ErrorOf([&] { UpdateIniFile(Ini); }),
              "Unable to create file \"" + Ini.FilePath() +
                  "\": It would be larger than 4 MiB, more than the program reads back");
    EXPECT_EQ(Folder.ReadDataFile("test.ini"), "[s]\r\nk=old\r\n");
}

TEST_F(IniDocumentTest, EraseAllSectionsDropsEverythingButTheEncoding) {
    TIniDocument Ini = Open(Utf16File("; head\r\n[Old]\r\n; c\r\nk=v\r\n", false));
    Ini.EraseAllSections();
    EXPECT_TRUE(Ini.HasUnsavedChanges());
    EXPECT_TRUE(Ini.ReadSections().empty());
    EXPECT_EQ(Ini.ReadString("Old", "k", "gone"), "gone");
    EXPECT_EQ(Ini.ToBytes(), "\xFF\xFE");
    Ini.WriteString("new", "k", "v");
    Ini.WriteString("OLD", "k", "v");
    EXPECT_EQ(Ini.ToBytes(), Utf16File("[new]\r\nk=v\r\n\r\n[OLD]\r\nk=v\r\n", false));
}

TEST_F(IniDocumentTest, EraseSectionRemovesEveryCopyAndLeavesTheOthersFindable) {
    TIniDocument Ini =
        Open("[A]\r\nk=1\r\n[Gone]\r\n; c\r\nk=2\r\n[B]\r\nk=3\r\n[gone]\r\nk=4\r\n[C]\r\nk=5\r\n");
    Ini.EraseSection("Missing");
    EXPECT_FALSE(Ini.HasUnsavedChanges());
    Ini.EraseSection("GONE");
    EXPECT_TRUE(Ini.HasUnsavedChanges());
    EXPECT_EQ(Ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Ini.ReadString("C", "k", ""), "5");
    EXPECT_EQ(Ini.ReadString("gone", "k", "none"), "none");
    Ini.WriteString("Gone", "k", "6");
    EXPECT_EQ(Ini.ToBytes(), "[A]\r\nk=1\r\n\r\n[B]\r\nk=3\r\n\r\n[C]\r\nk=5\r\n\r\n[Gone]\r\nk=6\r\n");
}

TEST_F(IniDocumentTest, UnsavedChangesTrackRealChangesOnly) {
    TIniDocument Ini = Open("[General]\r\nShowWelcomeMessage=0\r\n");
    Ini.WriteString("general", "showwelcomemessage", "0");
    EXPECT_FALSE(Ini.HasUnsavedChanges());
    Ini.WriteString("General", "ShowWelcomeMessage", "1");
    EXPECT_TRUE(Ini.HasUnsavedChanges());
    UpdateIniFile(Ini);
    EXPECT_FALSE(Ini.HasUnsavedChanges());
    EXPECT_EQ(Folder.ReadDataFile("test.ini"), "[General]\r\nShowWelcomeMessage=1\r\n");
}

TEST_F(IniDocumentTest, MissingFileIsEmptyAndWritingCreatesItsFolders) {
    const auto Path = Folder.Root() / "deeper" / "still" / "settings.dat";
    TIniDocument Ini = ReadIniFile(Path.string());
    EXPECT_TRUE(Ini.ReadSections().empty());
    EXPECT_FALSE(std::filesystem::exists(Path.parent_path())); // reading creates nothing
    Ini.WriteString("General", "ShowWelcomeMessage", "0");
    UpdateIniFile(Ini);
    EXPECT_EQ(ReadIniFile(Path.string()).ReadString("general", "showWelcomeMessage", ""), "0");
}

TEST_F(IniDocumentTest, UnreadableFileRaisesWithPathAndReason) {
    std::filesystem::create_directories(Folder.DataFile("folder.ini"));
    const std::string Path = Folder.DataFile("folder.ini").string();
    try {
        TIniDocument Ini = ReadIniFile(Path);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& Error) {
        EXPECT_STREQ(Error.what(), ("Unable to open file \"" + Path + "\": Is a directory").c_str());
    }
}

TEST_F(IniDocumentTest, TextThatDoesNotDecodeIsRefusedNotRepaired) {
    // Read on, the damage would become U+FFFD, and the next save would keep only that.
    const std::string Path = Folder.DataFile("test.ini").string();
    const std::pair<std::string, std::string> Cases[] = {
        {"[s]\r\nk=\xC3(\r\n", "It is not UTF-8 text"},
        {"\xEF\xBB\xBF[s]\r\nk=\xFF\r\n", "It is not UTF-8 text"},
        {Utf16File("[s]\r\nk=v\r\n", false) + "x", "It is not UTF-16 text"}, // cut short
        {Utf16File("[s]\r\nk=", true) + std::string("\xD8\x00", 2),
         "It is not UTF-16 text"}, // lone surrogate
    };
    for (const auto& [Bytes, Reason] : Cases)
        EXPECT_EQ(ErrorOf([&] { Open(Bytes); }), "Unable to open file \"" + Path + "\": " + Reason);
}

TEST_F(IniDocumentTest, HugeFilesDoNotBreakIt) {
    // Many sections read back in linear time thanks to the section index.
    std::string Many;
    for (int Index = 0; Index < 20000; ++Index)
        Many += "[s" + std::to_string(Index) + "]\r\nType=t\r\n";
    const TIniDocument Big = Open(Many);
    const auto Sections = Big.ReadSections();
    ASSERT_EQ(Sections.size(), 20000u);
    for (const auto& Section : Sections)
        ASSERT_EQ(Big.ReadString(Section, "type", ""), "t");

    EXPECT_THROW(Open(std::string(5 * 1024 * 1024, 'x')), std::runtime_error);
}

TEST_F(IniDocumentTest, ASectionsLinesMoveUnderAnotherNameAsTheyAre) {
    TIniDocument Ini = Open("[A]\r\n; c\r\nk=1\r\n=stray\r\n[B]\r\nk=2\r\n");
    const TIniDocument::TSectionBody A = Ini.ReadSectionBody("a");
    Ini.WriteSectionBody("B", Ini.ReadSectionBody("B"));
    EXPECT_FALSE(Ini.HasUnsavedChanges());
    Ini.WriteSectionBody("B", A);
    Ini.WriteSectionBody("C", Ini.ReadSectionBody("Missing"));
    EXPECT_TRUE(Ini.HasUnsavedChanges());
    EXPECT_EQ(Ini.ToBytes(), "[A]\r\n; c\r\nk=1\r\n=stray\r\n\r\n[B]\r\n; c\r\nk=1\r\n=stray\r\n\r\n[C]\r\n");
    EXPECT_EQ(ErrorOf([&] { Ini.WriteSectionBody(";x", A); }),
              "The section \";x\" cannot be written to \"" + Ini.FilePath() +
                  "\": a section whose name begins with \";\" is a comment.");
}

} // namespace
