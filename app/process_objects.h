// The process-wide objects of setup.exe, created in app/process_objects.cpp in this order: the
// library search restricted to the system folder, the instance list, so that the setup is listed before anything else
// runs, then the options that start-up and the install driver hold and hand to the engines. Test programs define their
// own.
#pragma once

#include "core/setup_options.h"
#include "instances/instance_list.h"

extern COXInstanceManager g_instanceManager;
extern SetupOptions g_options;
