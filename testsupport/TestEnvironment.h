#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing {
class Environment;
}

namespace testsupport {

// A fresh temporary folder, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& leaf) const { return m_path / leaf; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the lifetime of the object and restores it after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_hadValue = false;
    std::string m_oldValue;
};

// Points every per-user and per-machine location of the system (settings store, state,
// data, runtime sockets, temporary files) into one private temporary folder, so that a
// test neither sees nor changes the user's real files. Child processes inherit it.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();

    const std::filesystem::path& root() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::vector<std::unique_ptr<ScopedEnv>> m_vars;
};

// Registers one IsolatedEnvironment for the whole test program, made before the first test
// and removed after the last; for programs whose tests share one settings store.
::testing::Environment* isolateWholeProgram();

// Reads a whole file into a string (binary); throws std::runtime_error when it cannot.
std::string readFile(const std::filesystem::path& file);
// Writes a whole file (binary); throws std::runtime_error when it cannot.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace testsupport
