#pragma once
#include <chrono>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace orv::fs {

// Paths that come from the package or from a request keep their text as identities;
// LocalPath turns such a text into a path that can be opened here: "\" becomes "/" and a
// Windows drive prefix ("D:") is replaced through the drive map when one is set.
void SetDriveMap(const std::map<std::string, std::string>& map);  // "D:" -> "/srv/data"
std::string LocalPath(const std::string& text);
// The same without a copy where the text is a local path already: the text itself, else room
// holding its LocalPath.
const std::string& LocalPath(const std::string& text, std::string& room);
// A path named by the package or by a request, ready to open: its LocalPath, and when that does
// not exist as written, each folder and the file looked up one at a time without regard to
// letter case, as the package's own machines open it. A name that matches no entry is kept as
// written (opening it then reports the missing file); one that matches two entries differing
// only in case raises error 75 naming both. Paths the system writes itself do not come here.
std::string PackagePath(const std::string& text);

// What tells one state of a file from another: a file replaced or written since has another
// identity (device, inode, size, modification time).
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    long long size = -1, mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
    bool Missing() const { return size < 0; }
    static FileIdentity Of(const std::string& path);  // size -1 when the file is missing
};

// Whether an open file has lost its name: deleted, or replaced by another file under its
// name (one fstat, no look-up of the path).
bool Unlinked(int fd);

// The routines below that open a file (copy, read, write) are never for a database file that
// an SQLite connection of this process may hold: closing their descriptor would drop its
// locks (db/FileKind.h). Such files are read through SQLite alone.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and any missing parents; error 76 on failure.
void CreateFolder(const std::string& path);
// Copies a file; refuses to overwrite (error 58) and reports a missing source (error 53).
void CopyFile(const std::string& from, const std::string& to);
// The text before the last "\" or "/" ("" when there is none).
std::string ParentFolder(const std::string& path);
std::string_view ParentFolderView(std::string_view path);  // the same, within path
// Joins with "/" unless the folder already ends in a separator.
std::string Join(const std::string& folder, const std::string& name);

// Whole text files in the 8-bit character set (Windows-1252), converted to and from UTF-8.
std::string ReadText(const std::string& path);                       // error 53 when missing, 57 when a read fails
// The text of a file named by the package, found as PackagePath finds it (error 53 naming
// the path PackagePath gives when it does not open).
std::string ReadPackageText(const std::string& text);
void WriteText(const std::string& path, const std::string& utf8);    // replaces the file
void AppendText(const std::string& path, const std::string& utf8);   // creates when missing
// Writes a temporary file beside the target and renames it over the target.
void ReplaceAtomic(const std::string& path, const std::string& utf8);
// A text file written a line at a time (a run log): the file stays open between lines, so
// a line costs one write. Each line reaches the file before Append returns. A different
// path opens the path afresh, and so does the file deleted or replaced meanwhile, found at
// the first line after each recheck period; a failure to open or write raises RuntimeError
// and the next line tries again.
class AppendFile {
public:
    explicit AppendFile(std::chrono::milliseconds recheck = std::chrono::seconds(1)) : recheck_(recheck) {}
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    void Append(const std::string& path, const std::string& utf8) { Append(path, {std::string_view(utf8)}); }
    // One line given in pieces, joined as they are converted.
    void Append(const std::string& path, std::initializer_list<std::string_view> utf8);
    // While held, lines gather in memory and reach the file in one write when the last hold
    // is released (or when they pass 64 KB): one event's lines cost one write. Release raises
    // RuntimeError as Append does; the gathered lines are then lost.
    void Hold() { ++holds_; }
    void Release();
    void Close();

private:
    void Write(const std::string& path, const std::string& bytes);
    void Flush();

    int fd_ = -1;
    int holds_ = 0;
    std::string path_, heldPath_, held_;
    std::chrono::milliseconds recheck_;
    std::chrono::steady_clock::time_point checked_;
};
// Raw bytes, for files that are not text (errors as ReadText's).
std::string ReadBytes(const std::string& path);

}  // namespace orv::fs
