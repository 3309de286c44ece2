// The process-wide objects of setup.exe, all in this one file so that they are created in
// this order (and destroyed in the reverse order at the normal exit): the instance list first,
// so that the setup is listed before anything else runs.
#include "app/process_objects.h"

#include "app/setup_app.h"
#include "core/system_entry_points.h"
#include "product/product_names.h"

// Before anything can load a library: from here on only the system folder is searched.
[[maybe_unused]] static const bool s_librarySearchRestricted = RestrictLibrarySearch();
COXInstanceManager g_instanceManager(product::kInstanceListName, product::kInstanceAdditionalDataSize, true);
CSetupApp theApp;
SetupOptions g_options;
[[maybe_unused]] static const bool s_osVersionRead = ReadOsVersion(g_options.osVersion);
SystemEntryPoints g_entryPoints = LookUpEntryPoints();
