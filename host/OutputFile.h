// The command line's output file: written to a temporary file beside it and renamed over it
// only once complete, so that a failed, cancelled or interrupted run leaves an existing output
// untouched and no partial file behind. A symbolic link as the output has its target written;
// a file that is replaced keeps its permissions.
#pragma once

#include <cstdio>
#include <string>

// The file a write to path really changes: path itself, or the end of its chain of symbolic
// links (which need not exist yet).
std::string ResolveOutputTarget(const std::string& path);

// Whether two paths name the same existing file (through links and other spellings too).
bool SameExistingFile(const std::string& a, const std::string& b);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside the output's target. On failure returns false with a
    // message for the user in error.
    bool Create(const std::string& out, std::string& error);
    std::FILE* File() const { return file_; }
    // The temporary file while there is one (empty otherwise).
    const std::string& TemporaryPath() const { return tempPath_; }
    // Closes the temporary file and renames it over the target, with the old file's permissions.
    bool Commit(std::string& error);
    // Closes and removes the temporary file; harmless when there is none.
    void Discard();

private:
    std::string out_;
    std::string target_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
};
