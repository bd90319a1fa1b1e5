// MeasurementEdit (class id 0x580000, superclass StringEdit): a text field
// that shows a length or a resolution in the unit the user prefers, with the
// unit's name after the number, while the program reads and writes values
// in a base unit of its own. Every field follows the program-wide display
// unit (MeasurementUnitsPrefs chooses it); a field set to dpi stays dpi. A
// unit change reaches each field on its own window's thread.
//
// Units: 1 cm, 2 mm, 3 inches, 4 pixels (through the resolution), 5 dpi.
//
// Setters answer the value now held; values are floats as Qv_FloatToULONG
// bits. Qv_SetMeasurementValue is also the notification of every change,
// told once with the value.
#define QV_MEASUREMENTEDIT_METHODS(M, A)                                                         \
  A(Qv_SetMeasurementUnit, 0x58000A, Qv_MethodSetter, Qv_GetMeasurementUnit, Qv_FormatLong, 1, 5) \
  A(Qv_GetMeasurementUnit, 0x580014, Qv_MethodGetter, Qv_SetMeasurementUnit, Qv_FormatLong, QV_ANY) \
  A(Qv_SetMeasurementBaseUnit, 0x58001E, Qv_MethodSetter, Qv_GetMeasurementBaseUnit, Qv_FormatLong, 1, 5) \
  A(Qv_GetMeasurementBaseUnit, 0x580028, Qv_MethodStoredGetter, Qv_SetMeasurementBaseUnit, Qv_FormatLong, \
    QV_ANY)                                                                                      \
  A(Qv_SetMeasurementValue, 0x580032, Qv_MethodSetter, Qv_GetMeasurementValue, Qv_FormatFloat, QV_ANY) \
  A(Qv_GetMeasurementValue, 0x58003C, Qv_MethodGetter, Qv_SetMeasurementValue, Qv_FormatFloat, QV_ANY) \
  A(Qv_SetMeasurementDPI, 0x580046, Qv_MethodSetter, Qv_GetMeasurementDPI, Qv_FormatFloat, QV_ANY) \
  A(Qv_GetMeasurementDPI, 0x580050, Qv_MethodGetter, Qv_SetMeasurementDPI, Qv_FormatFloat, QV_ANY) \
  A(Qv_SetMeasurementResolutionUnit, 0x58005A, Qv_MethodSetter, Qv_GetMeasurementResolutionUnit,  \
    Qv_FormatLong, QV_ANY)                                                                       \
  A(Qv_GetMeasurementResolutionUnit, 0x580064, Qv_MethodGetter, Qv_SetMeasurementResolutionUnit,  \
    Qv_FormatLong, QV_ANY)                                                                       \
  M(Qv_MeasurementUnitChanged, 0x580082)                                                         \
  M(Qv_MeasurementTextEdited, 0x580096)                                                          \
  M(Qv_GetMeasurementText, 0x5800A0)
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_MeasurementEditClassID = 0x580000;

QV_DECLARE_METHODS(QV_MEASUREMENTEDIT_METHODS);
QV_METHOD_TABLE(Qv_MeasurementEditMethods, Qv_MeasurementEditClassID, QV_MEASUREMENTEDIT_METHODS);

// Units.
enum : ULONG {
  Qv_UnitCm = 1,
  Qv_UnitMm = 2,
  Qv_UnitInches = 3,
  Qv_UnitPixels = 4,
  Qv_UnitDPI = 5,
};

// A value from one unit to another, through millimetres: inches and dpi
// convert alike (25.4000508001016 mm an inch and 0.03937 inches a mm, each
// the other's reciprocal so that a round trip gives the value back); pixels
// through the resolution in dots per inch (a resolution of 0 or below leaves
// pixel values as they are). Any other unit is left as it is.
double Qv_ConvertMeasurement(double value, ULONG from, ULONG to, double dpi);

// The program-wide display unit and the object that tells its changes
// (Qv_MeasurementUnitChanged with the new unit): made when the class is
// registered. Sending Qv_MeasurementUnitChanged to a field or a chooser
// makes the change.
ULONG Qv_GetGlobalMeasurementUnit();
ULONG Qv_GetMeasurementBroadcast();
// Follows the broadcast: `method` (with the unit) reaches `object` on the
// thread that owns it (its window's thread), at once when that is this
// thread or it has none. The notification entry, for Qv_RemoveNotify.
IPTR Qv_FollowMeasurementUnit(ULONG object, ULONG method);

ULONG Qv_InitMeasurementEditClass(Qv_GlobalData *gd);
void Qv_CleanupMeasurementEditClass();
