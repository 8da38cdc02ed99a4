// Where the main bundle's payloads are placed: its resources folder, worked out once
// for each main bundle and shared by every thread of the process.
#pragma once

#include <string>

// The resources folder of the main bundle, or empty when there is no main bundle.
std::string PlacedResourcesFolder();
