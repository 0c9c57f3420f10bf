#pragma once

#include <string>

// A file that replaces its target only once it is complete: it is written under a temporary
// name in the target's folder and renamed over the target by commit, so a failed or abandoned
// write never leaves a half file and never destroys an earlier file of that name.
class StagedFile
{
public:
    StagedFile() = default;
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    // Removes a temporary file that was not committed.
    ~StagedFile();

    // Creates an empty temporary file beside `target`; false with the reason when the folder
    // takes no new file. A file staged before and not committed is removed first.
    [[nodiscard]] bool create(const std::string &target, std::string &error);
    // The temporary file to write; empty when none is staged.
    const std::string &temporaryPath() const { return temporary_; }
    const std::string &targetPath() const { return target_; }
    // Renames the temporary file over the target.
    [[nodiscard]] bool commit(std::string &error);
    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    std::string target_;
    std::string temporary_;
};
