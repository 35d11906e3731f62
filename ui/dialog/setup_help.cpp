#include "ui/dialog/setup_help.h"

#include "platform/sys/system.h"

std::string PluginFolder() {
    // The folder comes from our own file's path, whatever the library is called.
    return DirectoryOf(ModulePathOf(reinterpret_cast<const void*>(&PluginFolder))) + "/";
}

std::string UserGuidePath() {
    return PluginFolder() + kUserGuideName;
}

std::function<bool(const std::string&)>& ShellOpenHandler() {
    static std::function<bool(const std::string&)> handler = [](const std::string& path) { return ShellOpen(path); };
    return handler;
}
