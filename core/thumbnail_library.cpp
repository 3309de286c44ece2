/*
 * Chooses the thumbnail handler library for an installation from the system's bitness and major
 * version, and joins its name onto the install folder.
 */
#include "core/thumbnail_library.h"

#include "core/paths.h"
#include "product/product_names.h"

std::wstring ThumbnailLibrary(bool windows64, DWORD osMajorVersion, const std::wstring& installDir) {
    const bool vistaOrLater = osMajorVersion >= 6;
    if (windows64) return vistaOrLater ? JoinPath(installDir, product::kThumb64) : std::wstring();
    return JoinPath(installDir, vistaOrLater ? product::kThumb32 : product::kThumbXP32);
}
