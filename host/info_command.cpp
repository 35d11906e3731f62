/*
 * Prints what the plug-in reports about itself, going from what needs no session (path, property
 * list) to the selector queries and the pixel format check, which share one session. A missing or
 * damaged property list ends the command by exception before that session is opened.
 */
#include <cstdio>

#include "host/commands.h"
#include "host/host_error.h"
#include "platform/host/property_list.h"

int RunInfoCommand(const TOptions&) {
    TPlugin plugin;
    std::printf("%s\n", VersionLine().c_str());
    std::printf("plug-in: %s\n", plugin.Path().c_str());
    if (!plugin.PropertyList()) Failure("the plug-in '" + plugin.Path() + "' exports no property list");
    TPropertyList list;
    std::string why;
    if (!DecodePropertyList(plugin.PropertyList(), plugin.PropertyListSize(), list, &why))
        Failure("the plug-in's property list is damaged: " + why);
    std::printf("property list: kind %d, version %d, %zu properties\n", list.Kind, list.Version,
                list.Properties.size());
    for (const auto& entry : list.Properties)
        std::printf("  %s %s  %s\n", entry.Vendor.c_str(), entry.Key.c_str(),
                    DescribeProperty(entry).c_str());
    THostSession session;
    std::printf("selector 4: 0x%X, selector 5: %d\n",
                unsigned(plugin.Call(kSelectorQuery4, session.Handle())),
                plugin.Call(kSelectorQuery5, session.Handle()));
    // The next line prints a fixed format name, so it is reached only when this check returns.
    CheckPixelFormat(plugin, session);
    std::printf("pixel format: bgra\n");
    return 0;
}
