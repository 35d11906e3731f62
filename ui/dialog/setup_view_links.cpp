/*
 * Holds the one link table, created with empty entries on first use.
 */
#include "ui/dialog/setup_view_links.h"

TSetupViewLinks& SetupViewLinks() {
    static TSetupViewLinks links;
    return links;
}
