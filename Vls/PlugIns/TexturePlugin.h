// TexturePlugin (class id 0x3E80012, superclass RootPlugin): the current
// layer's paper texture. A list of the texture folder's subfolders (the
// data folder's "Textures"; "Paper" chosen at first) and a browser of the
// chosen folder's pictures; a picture picked in the browser becomes the
// texture of the active image's current layer. The browser only ever names
// files inside the texture folder: a drawer it was taken out of, or a name
// that is not a plain file name, is refused.
//
// | id       | name                 | argument   | effect                                  |
// |----------|----------------------|------------|-----------------------------------------|
// | 0x10044C | Qv_SetLayerTexture   | file name  | the texture from the browser's drawer;  |
// |          |                      |            | 1, or 0 when refused                    |
// | 0x29001E | Qv_SetPopUpListActive| entry      | the browser shows that folder; 1        |
// | 0x10154  | Qv_StoreChildObjects | -          | 1                                       |
#pragma once

#include <string>

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_TexturePluginClassID = 0x3E80012;

// The texture file `file` in `drawer`, when the drawer lies inside (or is)
// `root` once both are resolved and file is a plain name; else empty.
std::string Qv__TexturePathInside(const char *root, const char *drawer, const char *file);
// The folder list and the browser of a panel (0 for another object).
ULONG Qv_GetTextureFolderList(ULONG panel);
ULONG Qv_GetTextureBrowser(ULONG panel);
