// PSQVIO (record id 7003, superclass RootQVIO) and EPSQVIO (record id 7004,
// built on a PSQVIO part made encapsulated): save an image as a one-page
// PostScript Level 1 document, or as Encapsulated PostScript, drawing it as
// a 24-bit hex colorimage (turned to grey on printers without colorimage).
// The save-options panel chooses the page (Letter, Legal, A4 or a custom
// size), the borders and the image's size or resolution; by default the
// image is fitted to the page inside the borders, keeping its aspect ratio.
// Neither class loads anything. The page settings belong to each object.
//
// | id   | name                      | argument          | effect; answer                         |
// |------|---------------------------|-------------------|----------------------------------------|
// | 7013 | Qv_SetPSQVIOPageSize      | row 0..4          | Letter, Legal, A4, custom inches, custom cm; refits; 0 |
// | 7033 | Qv_SetPSQVIOPageWidth     | float bits (mm)   | a custom width; refits; 0              |
// | 7053 | Qv_SetPSQVIOPageHeight    | float bits (mm)   | a custom height; refits; 0             |
// | 7073 | Qv_SetPSQVIOResolution    | float bits (dpi)  | fit off, the image rescaled; 0         |
// | 7103 | Qv_PSQVIOFitImage         | -                 | fits the image inside the borders; 0   |
// | 7113 | Qv_SetPSQVIOFitToPage     | flag              | stores, refits when set; the flag      |
// | 7123 | Qv_GetPSQVIOFitToPage     | -                 | the flag                               |
// | 7133 | Qv_SetPSQVIOImageWidth    | float bits (mm)   | fit off, resolution from it; the width |
// | 7143 | Qv_GetPSQVIOImageWidth    | -                 | float bits (mm)                        |
// | 7153 | Qv_SetPSQVIOImageHeight   | float bits (mm)   | as 7133 with the height                |
// | 7163 | Qv_GetPSQVIOImageHeight   | -                 | float bits (mm)                        |
// | 7173 | Qv_SetPSQVIOEncapsulated  | flag              | EPS instead of PS; 0                   |
// | 7221 | Qv_SetQVIOBuffer          | buffer            | as RootQVIO, then refits               |
// No attribute is stored: format classes write nothing to stored-object text.
#pragma once

#include "host/exec/types.h"

enum : ULONG {
  Qv_SetPSQVIOPageSize = 7013,
  Qv_SetPSQVIOPageWidth = 7033,
  Qv_SetPSQVIOPageHeight = 7053,
  Qv_SetPSQVIOResolution = 7073,
  Qv_PSQVIOFitImage = 7103,
  Qv_SetPSQVIOFitToPage = 7113,
  Qv_GetPSQVIOFitToPage = 7123,
  Qv_SetPSQVIOImageWidth = 7133,
  Qv_GetPSQVIOImageWidth = 7143,
  Qv_SetPSQVIOImageHeight = 7153,
  Qv_GetPSQVIOImageHeight = 7163,
  Qv_SetPSQVIOEncapsulated = 7173,
};

// Page-size rows of Qv_SetPSQVIOPageSize.
enum : ULONG { PSQVIO_Letter = 0, PSQVIO_Legal, PSQVIO_A4, PSQVIO_CustomInches, PSQVIO_CustomCm };
