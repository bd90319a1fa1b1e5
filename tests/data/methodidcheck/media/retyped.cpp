// Fixture of the method-id check: lines 4-11 hold method-id literals of
// each kind (line 9 gives the constant line 10 passes as an id); lines 13-19
// hold literals that are no ids.
void Retyped(ULONG mode, ULONG colour) {
  Qv_DoMethod(mode, 0x99A, 1);
  Qv_DoAsyncImageMethod(image, 2458);
#define ROWS(M, A) A(Qv_SetRadius, 0x826, Qv_MethodSetter, Qv_GetRadius, Qv_FormatLong, 1, 255)
  M(Qv_Flatten, 2061)
  enum : ULONG { Qv_SetDepth = 0x812 };
  constexpr ULONG kSetBlurRadius = 2458;
  Qv_DoMethod(mode, kSetBlurRadius, 2);
  Qv_AddCallBackNotify(mode, 0x139A00F0, Qv_EveryValue, nullptr, 0);

  Qv_DoMethod(mode, Qv_SetColour, 0xFFFFFF);
  constexpr ULONG kMask = 0xFF00FF00;
  colour = (colour & kMask) | 0x80;
  Qv_DoMethod(mode, Qv_SetMask, kMask);
  Qv_DoMethod(mode, Qv_SetSize, 1024 * 1024);
  const IPTR Qv_StackSize = 256 * 1024;
  // Qv_DoMethod(mode, 0x99A) in a comment is no call.
}
