// Fixture of the method-id check: lines 4 and 5 declare again ids that
// BlurMode.h declares; line 6 names one.
#define QV_ECHOMODE_METHODS(M, A)                                                   \
  A(Qv_GetBlurAmount, 2071, Qv_MethodStoredGetter, 0, Qv_FormatLong, QV_ANY)        \
  M(Qv_SetRadius, 0x826)                                                            \
  A(Qv_GetRadius, Qv_GetRadius, Qv_MethodStoredGetter, 0, Qv_FormatLong, QV_ANY)
