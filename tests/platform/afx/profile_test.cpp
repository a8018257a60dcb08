/*
 * Checks how settings and recent files are kept in a profile file and how they appear in the File
 * menu. A change to a recent file list goes through its CProfileFile into the file, so the tests
 * compare the list, the profile's answers and the bytes on disk. A second CProfileFile on the same
 * path plays the program after a restart, or another one running at the same time. A change that
 * cannot be saved still holds for the life of the object, while a name or value that no line can
 * hold is refused altogether. The remaining tests cover the shortening and numbering of menu
 * texts.
 */
#include "platform/afx/menu_text.h"
#include "platform/afx/profile_file.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Puts the variable back as it was when the scope ends.
class SavedVariable {
public:
    // An unset variable and one set to nothing are told apart, because the destructor has to
    // restore either state. A null value must not reach the std::string.
    explicit SavedVariable(const char* name) : m_name(name) {
        const char* value = std::getenv(name);
        m_set = value != nullptr;
        m_value = m_set ? value : "";
    }
    ~SavedVariable() {
        if (m_set)
            setenv(m_name, m_value.c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would put the variable back a second time, at the end of its own scope.
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    // Just the pointer is kept, so the name must outlive the object. The string literals used here
    // do.
    const char* m_name;
    bool m_set;
    std::string m_value;
};

// Copies the list from index 0, the most recent file, so that it can be compared in one step.
std::vector<std::string> Entries(const CRecentFileList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i].GetString());
    return names;
}

TEST(ProfilePathTest, LivesUnderTheConfigFolder) {
    // Both guards stand before the first change to the environment, so the variables come back
    // even if an ASSERT leaves the test early.
    const SavedVariable config("XDG_CONFIG_HOME");
    const SavedVariable home("HOME");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(pixmora::DefaultProfilePath("Pixmora"), "/cfg/Pixmora/Pixmora.ini");
    // A relative XDG_CONFIG_HOME counts as if it were not set, and .config in the home folder is
    // used.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(pixmora::DefaultProfilePath("Pixmora"), "/home/u/.config/Pixmora/Pixmora.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(pixmora::DefaultProfilePath("Pixmora"), "/home/u/.config/Pixmora/Pixmora.ini");
    // Without a usable $HOME the account's home is used, never the root or the current folder.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // The cast gives the list one element type. A null entry means that HOME is removed rather
    // than set.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        if (value != nullptr)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(pixmora::DefaultProfilePath("Pixmora"),
                  std::string(account->pw_dir) + "/.config/Pixmora/Pixmora.ini");
    }
}

TEST(ProfileFileTest, WritesAreReadBackAfterARestart) {
    ScratchFolder folder;
    const std::string path = folder.Path("config/Pixmora/Pixmora.ini");
    {
        // The block ends this object before the next one is made, so the later answers can come
        // from nowhere but the file.
        CProfileFile profile(path);
        EXPECT_EQ(profile.GetProfileString("Settings", "Name", "none"), "none");
        ASSERT_TRUE(profile.WriteProfileString("Settings", "Name", "  a value with = and spaces  "));
        ASSERT_TRUE(profile.WriteProfileInt("Settings", "Count", -42));
        ASSERT_TRUE(profile.WriteProfileString("Other", "Key", "v"));
        ASSERT_TRUE(profile.WriteProfileString("settings", "NAME", "replaced  ")) << "names ignore case";
        // A null value removes the entry but leaves its section, which is why an empty [Other] is
        // still in the file below.
        ASSERT_TRUE(profile.WriteProfileString("Other", "Key", nullptr));
        ASSERT_TRUE(profile.WriteProfileString("Gone", "Key", "v"));
        // A null key removes the whole section, heading included, so [Gone] does not appear in the
        // file.
        ASSERT_TRUE(profile.WriteProfileString("Gone", nullptr, nullptr));
    }
    CProfileFile profile(path);
    EXPECT_EQ(profile.GetProfileString("SETTINGS", "name"), "replaced  ");
    EXPECT_EQ(profile.GetProfileInt("Settings", "Count", 0), -42);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Name", 7), 7) << "not a number";
    EXPECT_EQ(profile.GetProfileString("Other", "Key", "default"), "default");
    // The replaced entry keeps its place and its first spelling, Name under [Settings], although
    // it was written as NAME under settings. The spaces at its end are kept too.
    EXPECT_EQ(ReadBytes(path), "[Settings]\nName=replaced  \nCount=-42\n\n[Other]\n");
    // Nothing but the profile is left in its folder: it was renamed into place.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder.Path("config/Pixmora")))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(ProfileFileTest, NamesAndValuesThatALineCannotHoldAreRefused) {
    ScratchFolder folder;
    CProfileFile profile(folder.Path("p.ini"));
    // Each of these would read back as something else: an equals sign would end the key early, a
    // bracket would look like a heading and a semicolon like a comment.
    EXPECT_FALSE(profile.WriteProfileString("S", "a=b", "v"));
    EXPECT_FALSE(profile.WriteProfileString("S", "[a", "v"));
    EXPECT_FALSE(profile.WriteProfileString("S", ";a", "v"));
    EXPECT_FALSE(profile.WriteProfileString("S", "", "v"));
    EXPECT_FALSE(profile.WriteProfileString("S]", "a", "v"));
    EXPECT_FALSE(profile.WriteProfileString("S", "a", "line\nbreak"));
    EXPECT_FALSE(profile.WriteProfileString("S", "a", "bell\a"));
    // 20000 characters are more than the reader takes in one line.
    EXPECT_FALSE(profile.WriteProfileString("S", "a", std::string(20000, 'x').c_str()));
    // A refused value is not even kept in memory, unlike a sound one that merely could not be
    // saved.
    EXPECT_EQ(profile.GetProfileString("S", "a", "none"), "none");
    EXPECT_TRUE(ReadBytes(folder.Path("p.ini")).empty());
}

// What the reader refuses reads as empty and stays as it is: it may hold what its user wants back.
TEST(ProfileFileTest, ADamagedOrUnreadableFileIsAnEmptyProfileAndIsNeverWritten) {
    const std::string good = "[Recent File List]\nFile1=/a.bmp\n";
    // Each case contains the sound text as well, so a reader that skipped the damage and kept the
    // rest would still find File1 and fail the test. The binary bytes are given with their length
    // because one of them is a zero.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"binary bytes", good + std::string("\x00\x01\xFF\x02", 4)},
        {"an overlong line", good + "File2=" + std::string(20000, 'x') + "\n"},
        {"an entry before any section", "File1=/a.bmp\n" + good},
        {"a line of no kind", good + "garbage\n"},
        {"an unclosed section", good + "[Open\n"},
        {"over 1 MiB of short lines",
         [&] {
             std::string big = good;
             // Each added line is valid and short, so the size of the file is its sole fault.
             while (big.size() <= (1 << 20))
                 big += "; a comment line of sound length\n";
             return big;
         }()},
    };
    for (const auto& [what, bytes] : damaged) {
        ScratchFolder folder;
        const std::string path = folder.Write("p.ini", bytes);
        CProfileFile profile(path);
        EXPECT_EQ(profile.GetProfileString("Recent File List", "File1", "none"), "none") << what;
        // The write reports failure because nothing went to disk, yet the value can be read from
        // the same object afterwards.
        EXPECT_FALSE(profile.WriteProfileString("S", "k", "v")) << what;
        EXPECT_EQ(profile.GetProfileString("S", "k"), "v") << what << ": kept for the run";
        // Comparing inside EXPECT_TRUE keeps a failure from printing a megabyte of bytes.
        EXPECT_TRUE(ReadBytes(path) == bytes) << what;
        // No temporary file from an attempted save may be left beside the profile.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"}) << what;
    }

    ScratchFolder folder;
    // The counterpart to the damaged files: comments, blank lines, Windows line ends and spaces
    // around a heading or key are accepted, and the space within the value stays.
    CProfileFile sound(
        folder.Write("p.ini", "; comment\r\n\r\n  [Recent File List]  \r\n File1 =/a b.bmp\r\n"));
    EXPECT_EQ(sound.GetProfileString("Recent File List", "File1"), "/a b.bmp");
    EXPECT_EQ(CProfileFile(folder.Path()).GetProfileString("S", "k", "none"), "none") << "a folder";
    // This device delivers zero bytes without end, so reading it up to its end would not finish.
    EXPECT_EQ(CProfileFile("/dev/zero").GetProfileString("S", "k", "none"), "none") << "a device";
    EXPECT_EQ(CProfileFile(folder.Path("missing.ini")).GetProfileString("S", "k", "none"), "none");
}

// The writer keeps the reader's limits: a change that would make a file the reader refuses is not
// written; the file stays readable, the change lasts for the run.
TEST(ProfileFileTest, WritingNeverMakesAFileTheReaderRefuses) {
    ScratchFolder folder;
    std::string bytes = "[Other]\n";
    for (int i = 0; bytes.size() < (1 << 20) - 40; ++i)
        bytes += "Key" + std::to_string(i) + "=" + std::string(100, 'v') + "\n";
    // Cuts the file to 31 bytes below the limit of 1 MiB. The last entry only becomes shorter, and
    // with the line break put back the file is still valid.
    bytes.resize((1 << 20) - 31);
    bytes.back() = '\n';
    const std::string path = folder.Write("p.ini", bytes);
    CProfileFile profile(path);
    ASSERT_FALSE(profile.GetProfileString("Other", "Key0").IsEmpty()) << "read at its size";
    // The heading takes 19 bytes and the entry 33, line breaks included. These 52 bytes do not fit
    // into the 31 that are left.
    EXPECT_FALSE(profile.WriteProfileString("Recent File List", "File1", "/home/ann/pictures/cat.bmp"));
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1"), "/home/ann/pictures/cat.bmp");
    EXPECT_TRUE(ReadBytes(path) == bytes);
    // Removing the section from memory makes the contents small enough again, so this write
    // succeeds.
    EXPECT_TRUE(profile.WriteProfileString("Recent File List", nullptr, nullptr)) << "back within the limit";
    EXPECT_LE(ReadBytes(path).size(), size_t{1} << 20);
    EXPECT_FALSE(CProfileFile(path).GetProfileString("Other", "Key0").IsEmpty()) << "still read back";

    CProfileFile fresh(folder.Path("q.ini"));
    // The brackets count towards the line: 16383 letters make 16385 characters and are refused,
    // while 16382 make 16384, the longest line that is taken.
    EXPECT_FALSE(fresh.WriteProfileString(std::string(16383, 's').c_str(), "k", "v"))
        << "its line is too long";
    EXPECT_TRUE(fresh.WriteProfileString(std::string(16382, 's').c_str(), "k", "v"));
    EXPECT_EQ(CProfileFile(folder.Path("q.ini")).GetProfileString(std::string(16382, 's').c_str(), "k"), "v");
}

// A pipe in the profile's place is neither waited for nor written, with a writer or without; the
// recent files then last for the run.
TEST(ProfileFileTest, APipeIsNeitherWaitedForNorWritten) {
    ScratchFolder folder;
    const std::string path = folder.Path("p.ini");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // By default the alarm signal ends the whole process, so a blocked open or read cannot hang
    // the test run. It is switched off again after the loop.
    alarm(20); // should the pipe be waited for, the test ends here
    for (const bool writerOpen : {false, true}) {
        SCOPED_TRACE(writerOpen ? "a writer that sends nothing" : "no other end");
        // Both ends, held by the test: a writer that never writes, and a reader that would get the bytes.
        const int both = writerOpen ? open(path.c_str(), O_RDWR | O_NONBLOCK) : -1;
        {
            CProfileFile profile(path);
            CRecentFileList list(profile, "Recent File List", "File%d", 4);
            list.Add("/a.bmp");
            list.Add("/b.bmp");
            EXPECT_EQ(Entries(list), (std::vector<std::string>{"/b.bmp", "/a.bmp"}));
            // The list above is complete in memory, but saving it reports failure because the path
            // is no regular file.
            EXPECT_FALSE(list.WriteList());
        }
        if (both >= 0) {
            // The test's own descriptor keeps a writer open, so reading the empty pipe without
            // blocking gives -1. Bytes from the profile would give 1.
            char byte = 0;
            EXPECT_EQ(read(both, &byte, 1), -1) << "nothing was written into the pipe";
            close(both);
        }
    }
    alarm(0);
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The path must still be a pipe: a save that renamed a new file into place would have replaced
    // it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ProfileFileTest, AFileThatCannotBeWrittenKeepsTheChangeForTheRun) {
    ScratchFolder folder;
    const std::string path = folder.Write("blocker", "") + "/p.ini"; // a file where a folder should be
    CProfileFile profile(path);
    EXPECT_FALSE(profile.WriteProfileString("S", "k", "v"));
    EXPECT_EQ(profile.GetProfileString("S", "k"), "v");
}

TEST(RecentFileListTest, MostRecentFirstDuplicatesMovedForwardOldestDropped) {
    ScratchFolder folder;
    CProfileFile profile(folder.Path("p.ini"));
    // The pattern makes the key names, with positions counted from 1, and the last number is the
    // most entries the list holds.
    CRecentFileList list(profile, "Recent File List", "File%d", 3);
    int changes = 0;
    list.SetChangeHandler([&] { ++changes; });
    list.Add("/a");
    list.Add("/b");
    list.Add("/c");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/c", "/b", "/a"}));
    // A path already listed moves to the front instead of appearing twice, so the list stays at
    // three entries.
    list.Add("/a");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/a", "/c", "/b"}));
    list.Add("/d");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d", "/a", "/c"}));
    // Five calls of Add, each of which changed the list, the one that only moved /a included.
    EXPECT_EQ(changes, 5);
    // None of the next five calls changes anything: /d is already in front, an empty path and one
    // with a line break are refused, and 3 and -1 lie outside the indexes 0 to 2.
    list.Add("/d");
    list.Add("");
    list.Add("/new\nline");
    list.Remove(3);
    list.Remove(-1);
    EXPECT_EQ(changes, 5) << "nothing changed";
    list.Remove(1);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d", "/c"}));
    EXPECT_EQ(changes, 6);
    // The entries are numbered anew after the removal, so /c moves up to File2 and no gap is left.
    EXPECT_EQ(ReadBytes(folder.Path("p.ini")), "[Recent File List]\nFile1=/d\nFile2=/c\n");
}

TEST(RecentFileListTest, SurvivesARestartAndSkipsBlanksAndRepeats) {
    ScratchFolder folder;
    const std::string path = folder.Write("p.ini", "[Other]\nx=1\n[recent file list]\nFile1=/one\nFile2=\n"
                                                   "File3=/one\nFile4=/two\nFile9=/nine\n");
    {
        CProfileFile profile(path);
        CRecentFileList list(profile, "Recent File List", "File%d", 8);
        // The empty File2 and the repeated File3 are skipped, and File9 lies beyond the eight
        // entries of this list. The section is found although its name is written in small
        // letters.
        EXPECT_EQ(Entries(list), (std::vector<std::string>{"/one", "/two"}));
        list.Add("/three");
    }
    CProfileFile profile(path);
    // A smaller list on the same file takes the most recent entries, so /two is dropped.
    CRecentFileList list(profile, "Recent File List", "File%d", 2);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/three", "/one"}));
    EXPECT_EQ(profile.GetProfileString("Other", "x"), "1") << "other sections are kept";
}

// Deferred, a change is shown at once and written by WritePending: one write for any number of
// changes, merged then with what another run wrote meanwhile, which the menu is told of again.
TEST(RecentFileListTest, DeferredWritesWaitForWritePendingAndMergeThen) {
    ScratchFolder folder;
    const std::string path = folder.Path("p.ini");
    CProfileFile profile(path);
    CRecentFileList list(profile, "Recent File List", "File%d", 4);
    list.DeferWrites();
    int changes = 0;
    list.SetChangeHandler([&] { ++changes; });
    EXPECT_TRUE(list.WritePending()) << "nothing waits";
    list.Add("/a");
    list.Add("/b");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(list.IsWritePending());
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        // Plays another run that saves its own recent file while this list still waits.
        CProfileFile other(path);
        ASSERT_TRUE(other.WriteProfileString("Recent File List", "File1", "/other"));
    }
    EXPECT_TRUE(list.WritePending());
    EXPECT_FALSE(list.IsWritePending());
    // The list's own entries come first and the other run's entry follows, although it stood as
    // File1 in the file.
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/b", "/a", "/other"}));
    EXPECT_EQ(changes, 3) << "the merge changed the list";
    EXPECT_EQ(ReadBytes(path), "[Recent File List]\nFile1=/b\nFile2=/a\nFile3=/other\n");
    list.Add("/b");
    EXPECT_FALSE(list.IsWritePending()) << "no change, nothing to write";
}

// Two viewers on one profile: whichever writes last keeps the other's settings and recent files,
// its own first, then the other's, up to the list's size; what it removed stays removed.
TEST(RecentFileListTest, TwoRunsOnOneProfileMergeTheirListsOnEveryWrite) {
    ScratchFolder folder;
    const std::string path = folder.Write("p.ini", "[Recent File List]\nFile1=/old1\nFile2=/old2\n");
    // Both profiles are opened before either one writes, so each starts from the same two old
    // entries and must learn of the other's changes when it writes.
    CProfileFile first(path);
    CProfileFile second(path);
    CRecentFileList firstList(first, "Recent File List", "File%d", 8);
    CRecentFileList secondList(second, "Recent File List", "File%d", 8);
    ASSERT_TRUE(first.WriteProfileString("Settings", "A", "1"));
    ASSERT_TRUE(second.WriteProfileString("Settings", "B", "2"));
    firstList.Add("/a1");
    firstList.Add("/a2");
    secondList.Add("/b1");
    // The second list puts its new entry in front and takes over /a2 and /a1, which it finds in
    // the file at that moment.
    ASSERT_EQ(Entries(secondList), (std::vector<std::string>{"/b1", "/a2", "/a1", "/old1", "/old2"}));
    secondList.Remove(4); // which the first run still lists
    firstList.Add("/a3");
    // Index 4 was /old2. The first list still had it in memory, but it is gone from the file and
    // is not brought back by this write, while /b1 is taken in.
    EXPECT_EQ(Entries(firstList), (std::vector<std::string>{"/a3", "/a2", "/a1", "/b1", "/old1"}));
    EXPECT_TRUE(firstList.WriteList()); // as at the first run's end
    for (const char* name : {"/b2", "/b3", "/b4", "/b5"})
        secondList.Add(name);
    EXPECT_TRUE(secondList.WriteList()); // the second ends last

    CProfileFile after(path);
    CRecentFileList list(after, "Recent File List", "File%d", 8);
    // Five entries of the second run and three of the first fill the eight places, so /old1 drops
    // off the end.
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"/b5", "/b4", "/b3", "/b2", "/b1", "/a3", "/a2", "/a1"}));
    EXPECT_EQ(after.GetProfileString("Settings", "A"), "1");
    EXPECT_EQ(after.GetProfileString("Settings", "B"), "2");
}

// Each write reads the profile once, the recent list's merge included.
TEST(RecentFileListTest, EachWriteReadsTheProfileOnce) {
    ScratchFolder folder;
    const std::string path = folder.Write("p.ini", "[Recent File List]\nFile1=/old\n");
    CProfileFile profile(path);
    CRecentFileList list(profile, "Recent File List", "File%d", 4);
    // The watch is set up after the profile and list were made, so their first reading of the file
    // is not counted. It does not block: once the events are used up, read returns -1 and the loop
    // below ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched as well, so that two reads in a row are not folded into one event.
    ASSERT_GE(inotify_add_watch(watch, folder.Path().c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE), 0);
    // The times the profile was opened and read from since last asked (a save opens the file it
    // replaces too, without reading it).
    auto reads = [&] {
        int count = 0;
        bool opened = false;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            // The records differ in length: a fixed part is followed by len bytes that hold the
            // name. Stepping by any other amount would misread the next record.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Length 0 means an event of the folder itself, and other names belong to files
                // that are not the profile.
                if (event->len == 0 || std::string(event->name) != "p.ini")
                    continue;
                // An open counts as soon as the first access follows it, and further accesses to
                // the same opening are ignored. An open that is never read from adds nothing.
                if ((event->mask & IN_OPEN) != 0) {
                    opened = true;
                } else if ((event->mask & IN_ACCESS) != 0 && opened) {
                    ++count;
                    opened = false;
                }
            }
        }
        return count;
    };
    list.Add("/new");
    EXPECT_EQ(reads(), 1) << "a recent-list write";
    EXPECT_TRUE(profile.WriteProfileString("Settings", "A", "1"));
    EXPECT_EQ(reads(), 1) << "an entry's write";
    close(watch);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/new", "/old"}));
}

TEST(RecentFileListTest, MenuNamesKeepTheFileNameAndTheNearestFoldersThatFit) {
    // With room for 30, folders are added from the right while they fit:
    // /.../holiday/2020/beach.bmp has 27 characters, and /pictures would make it 36.
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/ann/a.bmp", "/home/ann/a.bmp"},
        {"/home/ann/pictures/holiday/2020/beach.bmp", "/.../holiday/2020/beach.bmp"},
        // Exactly 30 characters stay whole; one more is shortened.
        {"/home/ann/pictures/12345/a.bmp", "/home/ann/pictures/12345/a.bmp"},
        {"/home/ann/pictures/123456/a.bmp", "/.../ann/pictures/123456/a.bmp"},
        // A name too long for the room is given alone, shortened in its middle.
        {"/srv/a-file-name-longer-than-thirty-characters.bmp", "a-file-name-l...characters.bmp"},
        {"a-file-name-longer-than-thirty-characters.bmp", "a-file-name-l...characters.bmp"},
        {"relative/folder/that/is/rather/long/name.bmp", ".../is/rather/long/name.bmp"},
        // Characters are counted, not bytes.
        {"/home/an/\xc3\xa9t\xc3\xa9/\xc3\xa9t\xc3\xa9/\xc3\xa9t\xc3\xa9/photo.bmp",
         "/home/an/\xc3\xa9t\xc3\xa9/\xc3\xa9t\xc3\xa9/\xc3\xa9t\xc3\xa9/photo.bmp"},
    };
    // The accented path has 30 characters but 36 bytes, so counting bytes would shorten it without
    // need.
    for (const auto& c : cases) {
        EXPECT_STREQ(static_cast<LPCTSTR>(pixmora::AbbreviatePathName(c.path, 30)), c.shown) << c.path;
    }
    // A 268-character path becomes an entry of about 30 characters.
    const std::string deep = "/" + std::string(250, 'd') + "/folder/picture.bmp";
    EXPECT_STREQ(static_cast<LPCTSTR>(pixmora::AbbreviatePathName(deep.c_str(), 30)),
                 "/.../folder/picture.bmp");
}

// The File menu's entries: numbered with a mnemonic up to the tenth, shortened names, and the
// whole path as the tooltip.
TEST(RecentFileListTest, MenuItemsAreNumberedFromTheMostRecent) {
    ScratchFolder folder;
    CProfileFile profile(folder.Path("p.ini"));
    CRecentFileList list(profile, "Recent File List", "File%d", 16);
    const std::string deep = "/home/ann/pictures/holiday/2020/beach.bmp";
    list.Add(deep.c_str());
    // Counts down so that the last one added, number 1, ends up in front. Each other N.bmp then
    // stands at position N, and the long path, added first, comes twelfth.
    for (int i = 11; i >= 1; --i) {
        // The temporary string lasts until the call has returned, so its pointer is valid for as
        // long as Add runs.
        list.Add(i == 1 ? "/a&b.bmp" : ("/" + std::to_string(i) + ".bmp").c_str());
    }
    const std::vector<pixmora::MenuListItem> items = list.GetMenuItems();
    ASSERT_EQ(items.size(), 12U);
    // A single ampersand marks the mnemonic, so one in a file name is doubled in the text. The
    // tooltip shows the path unchanged.
    const struct {
        std::size_t index;
        const char* text;
        const char* tip;
    } cases[] = {
        {0, "&1 /a&&b.bmp", "/a&b.bmp"},
        {8, "&9 /9.bmp", "/9.bmp"},
        {9, "1&0 /10.bmp", "/10.bmp"},
        {10, "11 /11.bmp", "/11.bmp"},
        {11, "12 /.../holiday/2020/beach.bmp", deep.c_str()},
    };
    for (const auto& c : cases) {
        // The command identifiers follow one another from ID_FILE_MRU_FILE1, so the index of the
        // file is its identifier minus that base.
        EXPECT_EQ(items[c.index].nID, ID_FILE_MRU_FILE1 + c.index) << c.index;
        EXPECT_STREQ(static_cast<LPCTSTR>(items[c.index].strText), c.text) << c.index;
        EXPECT_STREQ(static_cast<LPCTSTR>(items[c.index].strTip), c.tip) << c.index;
    }
    CRecentFileList empty(profile, "No Files", "File%d", 4);
    EXPECT_TRUE(empty.GetMenuItems().empty());
}

TEST(MenuTextTest, LongNamesLoseTheirMiddleAndEntriesAreNumbered) {
    const std::string longName = std::string(120, 'a') + std::string(120, 'z') + ".bmp";
    // The three dots count towards the length. Of the 10 characters allowed, 7 are left for the
    // name, 3 at the front and 4 at the end, which gives exa...-ten. With less room than the dots
    // need, just as many dots as fit are given.
    const struct {
        std::string text;
        int nMaxChars;
        const char* shown;
    } cases[] = {
        {"short.bmp", 30, "short.bmp"},
        {"exactly-ten", 11, "exactly-ten"},
        {"exactly-ten", 10, "exa...-ten"},
        {longName, 30, "aaaaaaaaaaaaa...zzzzzzzzzz.bmp"},
        // Characters are counted and kept whole, never cut in their bytes.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9...\xc3\xa9"},
        {"abcdef", 2, ".."},
        {"abcdef", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(static_cast<LPCTSTR>(pixmora::ShortenMiddle(c.text.c_str(), c.nMaxChars)), c.shown)
            << c.text;
    }
    EXPECT_STREQ(static_cast<LPCTSTR>(pixmora::NumberedMenuText(1, "b&c.bmp")), "&1 b&&c.bmp");
    EXPECT_STREQ(static_cast<LPCTSTR>(pixmora::NumberedMenuText(10, "a.bmp")), "1&0 a.bmp");
    EXPECT_STREQ(static_cast<LPCTSTR>(pixmora::NumberedMenuText(12, "a.bmp")), "12 a.bmp");
}

} // namespace
