/*
 * Checks how a path string is cut into its folder and drive and how a name is joined to a folder.
 * The path style is an argument, so the Windows and the POSIX rules are both tested in the same
 * build. The job folder table runs the functions in sequence, feeding the result of folder_part
 * into join_path; the other tables test one function at a time.
 */
#include "app/compile/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmarch {
namespace {

constexpr auto windows = path_style::windows;
constexpr auto posix = path_style::posix;

// One input, target, and the three strings expected from it.
struct job_folder_case {
    std::string target;
    std::string work_dir;
    std::string my_temp;
    std::string out_dir;
};

// The script path as given, its folder and the two job folders in it.
TEST(path_rules, windows_job_folders) {
    // Existing separators are kept as written and a join adds a backslash, so C:/work gives the
    // mixed C:/work\nuitka_temp. A folder that ends in a separator or is just a drive gets none:
    // C:app.py has the folder C: and gives C:nuitka_temp, which stays relative to that drive's
    // current folder.
    const job_folder_case cases[] = {
        {"C:/work/app.py", "C:/work", R"(C:/work\nuitka_temp)", R"(C:/work\build_out)"},
        {R"(C:\work\app.py)", R"(C:\work)", R"(C:\work\nuitka_temp)", R"(C:\work\build_out)"},
        {R"(C:/work\app.py)", "C:/work", R"(C:/work\nuitka_temp)", R"(C:/work\build_out)"},
        {"C:/work//app.py", "C:/work", R"(C:/work\nuitka_temp)", R"(C:/work\build_out)"},
        {"C:/app.py", "C:/", "C:/nuitka_temp", "C:/build_out"},
        {"C:app.py", "C:", "C:nuitka_temp", "C:build_out"},
        {"app.py", "", "nuitka_temp", "build_out"},
        {"sub/app.py", "sub", R"(sub\nuitka_temp)", R"(sub\build_out)"},
        {"//server/share/app.py", "//server/share/", "//server/share/nuitka_temp",
         "//server/share/build_out"},
        {"//server/share/work/app.py", "//server/share/work", R"(//server/share/work\nuitka_temp)",
         R"(//server/share/work\build_out)"},
        {"//server/share", "//server/share", R"(//server/share\nuitka_temp)",
         R"(//server/share\build_out)"},
        {"C:/work", "C:/", "C:/nuitka_temp", "C:/build_out"},
        {"C:/work/", "C:/work", R"(C:/work\nuitka_temp)", R"(C:/work\build_out)"},
        // Network paths with backslashes keep their own separators.
        {R"(\\server\share\app.py)", R"(\\server\share\)", R"(\\server\share\nuitka_temp)",
         R"(\\server\share\build_out)"},
        {R"(\\server\share\work\app.py)", R"(\\server\share\work)",
         R"(\\server\share\work\nuitka_temp)", R"(\\server\share\work\build_out)"},
        {R"(\\server\share)", R"(\\server\share)", R"(\\server\share\nuitka_temp)",
         R"(\\server\share\build_out)"},
        {R"(\\server/share\work/app.py)", R"(\\server/share\work)",
         R"(\\server/share\work\nuitka_temp)", R"(\\server/share\work\build_out)"},
        // A blank in a folder name is just a character.
        {"C:/my work/app.py", "C:/my work", R"(C:/my work\nuitka_temp)",
         R"(C:/my work\build_out)"},
        {R"(C:\)", R"(C:\)", R"(C:\nuitka_temp)", R"(C:\build_out)"},
        {"C:", "C:", "C:nuitka_temp", "C:build_out"},
        {"/work/app.py", "/work", R"(/work\nuitka_temp)", R"(/work\build_out)"},
        {"/app.py", "/", "/nuitka_temp", "/build_out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The joins below use this computed folder and not the expected one, so they test the two
        // functions as a chain.
        const std::string work_dir = folder_part(c.target, windows);
        EXPECT_EQ(work_dir, c.work_dir);
        EXPECT_EQ(join_path(work_dir, "nuitka_temp", windows), c.my_temp);
        EXPECT_EQ(join_path(work_dir, "build_out", windows), c.out_dir);
    }
}

TEST(path_rules, windows_drive_part) {
    struct drive_case {
        std::string path;
        std::string drive;
    };
    // A share counts as a drive when two separators, a server, one separator and a share name
    // follow each other. Either slash will do at each place, and the part comes back exactly as
    // written, letter case included.
    const drive_case cases[] = {
        {"C:/work/app.py", "C:"},
        {"C:", "C:"},
        {"c:app.py", "c:"},
        {"//server/share/app.py", "//server/share"},
        {R"(\\server\share\app.py)", R"(\\server\share)"},
        {R"(/\server\share)", R"(/\server\share)"},
        {"//server/share", "//server/share"},
        // Not a share: no separator after the server, an empty share, an
        // empty server.
        {"//server", ""},
        {"//server/", ""},
        {"//server//share", ""},
        {"///server/share", ""},
        {"/work/app.py", ""},
        {"app.py", ""},
        {"C", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drive_part(c.path, windows), c.drive);
        // POSIX style knows no drives, so every path of the table must give an empty part.
        EXPECT_EQ(drive_part(c.path, posix), "");
    }
}

TEST(path_rules, windows_folder_part_without_share) {
    // A path that starts like a share but is none keeps its leading
    // separators as a root.
    EXPECT_EQ(folder_part("//server", windows), "//");
    // The doubled separator leaves the share name empty, so there is no drive. The folder is then
    // cut at the last separator, and the doubled one inside it stays.
    EXPECT_EQ(folder_part("//server//share/app.py", windows), "//server//share");
    EXPECT_EQ(folder_part("", windows), "");
    // A path made of separators alone is all root, so none of them is stripped.
    EXPECT_EQ(folder_part("///", windows), "///");
}

TEST(path_rules, windows_join) {
    struct join_case {
        std::string folder;
        std::string joined;
    };
    // A backslash is added only if the folder is not empty and ends in neither a separator nor the
    // colon of a drive. With a backslash after C: the result would name the root of the drive
    // instead.
    const join_case cases[] = {
        {"", "x"},
        {"C:", "C:x"},
        {"C:/", "C:/x"},
        {R"(C:\)", R"(C:\x)"},
        {"sub", R"(sub\x)"},
        {"sub/", "sub/x"},
        {"/", "/x"},
        {"//server/share", R"(//server/share\x)"},
        {R"(\\server\share\)", R"(\\server\share\x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(join_path(c.folder, "x", windows), c.joined);
    }
}

TEST(path_rules, posix_folder_part) {
    struct folder_case {
        std::string path;
        std::string folder;
    };
    // Separators at the end of the folder are stripped unless the folder consists of nothing else:
    // /home/u//app.py gives /home/u, but //x gives //. A path that ends in a separator has an
    // empty last name, so /home/u/ gives /home/u.
    const folder_case cases[] = {
        {"/home/u/app.py", "/home/u"},
        {"/app.py", "/"},
        {"app.py", ""},
        {"", ""},
        {"sub/app.py", "sub"},
        {"/home/u//app.py", "/home/u"},
        {"/home/u/", "/home/u"},
        {"/", "/"},
        {"//x", "//"},
        {"///", "///"},
        {"//server/share/app.py", "//server/share"},
        // No drives and no backslash separators.
        {"C:/x", "C:"},
        {R"(a\b/c)", R"(a\b)"},
        {R"(a\b)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder_part(c.path, posix), c.folder);
    }
}

TEST(path_rules, posix_join) {
    struct join_case {
        std::string folder;
        std::string joined;
    };
    // Only a forward slash at the end saves the added one. A backslash or a colon is an ordinary
    // character here, so both get a slash, and the doubled slash in a// is not shortened.
    const join_case cases[] = {
        {"", "nuitka_temp"},
        {"/", "/nuitka_temp"},
        {"/home/u", "/home/u/nuitka_temp"},
        {"a//", "a//nuitka_temp"},
        {R"(a\)", R"(a\/nuitka_temp)"},
        {"C:", "C:/nuitka_temp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(join_path(c.folder, "nuitka_temp", posix), c.joined);
    }
}

}  // namespace
}  // namespace quillmarch
