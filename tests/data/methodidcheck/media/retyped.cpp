// Fixture of the method-id check: lines 4-10 hold method-id literals of
// each kind; lines 12-16 hold hexadecimal literals that are no ids.
void Retyped(ULONG mode, ULONG colour) {
  Qv_DoMethod(mode, 0x99A, 1);
  Qv_DoAsyncImageMethod(image, 0x120046);
#define ROWS(M, A) A(Qv_SetRadius, 0x826, Qv_MethodSetter, Qv_GetRadius, Qv_FormatLong, 1, 255)
  enum : ULONG { Qv_SetDepth = 0x812 };
  constexpr ULONG kSetBlurRadius = 0x99A;
  Qv_DoMethod(mode, kSetBlurRadius, 2);
  Qv_AddCallBackNotify(mode, 0x139A00F0, Qv_EveryValue, nullptr, 0);

  Qv_DoMethod(mode, Qv_SetColour, 0xFFFFFF);
  constexpr ULONG kMask = 0xFF00FF00;
  colour = (colour & kMask) | 0x80;
  Qv_DoMethod(mode, Qv_SetMask, kMask);
  // Qv_DoMethod(mode, 0x99A) in a comment is no call.
}
