// A small host program that loads libplonixkweker.so from its own folder and
// runs the main program through its entry points, as a host application
// does: InitDll, Execute, ShutDown. Arguments: "background" for a batch pass
// (the default), "window" for the main window; an optional order text.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

std::string OwnFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return ".";
    }
    path[length] = '\0';
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('/'));
}

}  // namespace

int main(int argc, char **argv)
{
    const bool background = argc < 2 || std::strcmp(argv[1], "window") != 0;
    const char *order = argc > 2 ? argv[2] : "";
    const std::string library = OwnFolder() + "/libplonixkweker.so";
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using InitDllFunction = void (*)(unsigned long, const char *);
    using ExecuteFunction = int (*)(bool, bool, bool, const char *);
    using ShutDownFunction = void (*)();
    auto initDll = reinterpret_cast<InitDllFunction>(dlsym(handle, "InitDll"));
    auto execute = reinterpret_cast<ExecuteFunction>(dlsym(handle, "Execute"));
    auto shutDown = reinterpret_cast<ShutDownFunction>(dlsym(handle, "ShutDown"));
    if (initDll == nullptr || execute == nullptr || shutDown == nullptr) {
        std::fprintf(stderr, "entry points missing in %s\n", library.c_str());
        dlclose(handle);
        return 2;
    }
    initDll(0, nullptr);
    const int result = execute(background, false, order[0] != '\0', order);
    shutDown();
    // The library stays loaded: Qt's objects of the run end with the process.
    return result;
}
