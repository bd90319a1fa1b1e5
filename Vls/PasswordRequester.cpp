// The password question of the HTTP download (see PasswordRequester.h).
#include "Vls/PasswordRequester.h"

#include <cstdio>
#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Requester.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"

namespace {

// Asks for a user name and password and hands both back in the caller's buffers. Qv_AskForPassword
// runs the whole sequence: it builds the object tree, shows it, reads the fields only when the
// requester returned nonzero, and disposes of the tree either way. The record carries the handles
// between these steps, and the fields are part of the tree under root, so root alone is disposed.
constexpr char kTitle[] = "Password Required";
constexpr LONG kDefaultWidth = 320;

// The result is cut to size - 1 characters and always ends in a zero: with a size of 8,
// "password1" becomes "passwor". A null text is stored as an empty string.
void CopyCut(char *out, ULONG size, CONST_STRPTR text) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s", text ? text : "");
}

CONST_STRPTR TextOf(ULONG edit) { return reinterpret_cast<CONST_STRPTR>(Qv_DoMethod(edit, Qv_GetStringEditText)); }

}  // namespace

BOOL Qv__BuildPasswordRequester(Qv_PasswordRequester *r, CONST_STRPTR host, CONST_STRPTR realm) {
  *r = Qv_PasswordRequester{};
  char question[512];
  // A long host or realm is cut at 511 characters. Host "example.org" with realm "Files" gives
  // "example.org asks for a user name and password (Files)."; without a realm the brackets go too.
  std::snprintf(question, sizeof question, "%s asks for a user name and password%s%s%s.", host && *host ? host : "The server",
                realm && *realm ? " (" : "", realm && *realm ? realm : "", realm && *realm ? ")" : "");
  r->root = Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenMultiLineLabel, question,
        Qv_TokenHGroup,
          Qv_TokenVGroup, Qv_TokenLabel, "User name", Qv_TokenLabel, "Password", Qv_TokenEnd,
          Qv_TokenVGroup,
            Qv_TokenChild, "StringEdit", Qv_TokenStoreHandle, &r->user, Qv_TokenEnd,
            Qv_TokenChild, "StringEdit", Qv_TokenStoreHandle, &r->password,
              Qv_SetStringEditFlags, Qv_StringEditPassword, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!r->root || !r->user || !r->password) {
    Qv__DisposePasswordRequester(r);
    return 0;
  }
  return 1;
}

void Qv__ReadPasswordRequester(const Qv_PasswordRequester *r, char *user, ULONG userSize, char *password,
                               ULONG passwordSize) {
  // Typed text still in a focused field counts.
  Qv_DoMethod(r->user, Qv_SyncStringEditText);
  Qv_DoMethod(r->password, Qv_SyncStringEditText);
  CopyCut(user, userSize, TextOf(r->user));
  CopyCut(password, passwordSize, TextOf(r->password));
  // Comes after the copy, since the field has nothing left to read from here on.
  Qv_DoMethod(r->password, Qv_SetStringEditText, "");
}

void Qv__DisposePasswordRequester(Qv_PasswordRequester *r) {
  // Needed for Cancel as well, where Qv__ReadPasswordRequester has not run and the field still
  // holds what was typed.
  if (r->password) Qv_DoMethod(r->password, Qv_SetStringEditText, "");
  Qv_DisposeObject(r->root);
  *r = Qv_PasswordRequester{};
}

LONG Qv_AskForPassword(CONST_STRPTR host, CONST_STRPTR realm, char *user, ULONG userSize, char *password,
                       ULONG passwordSize) {
  // Emptied before anything can fail, so that a requester that cannot be built leaves empty
  // strings behind, as Cancel does.
  CopyCut(user, userSize, "");
  CopyCut(password, passwordSize, "");
  Qv_PasswordRequester r;
  if (!Qv__BuildPasswordRequester(&r, host, realm)) return 0;
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const ULONG ok = Qv_ShowRequester(kTitle, r.root, 0, screen, 0, Qv_SetWindowDefaultW, kDefaultWidth, QvTAG_Done);
  if (ok) Qv__ReadPasswordRequester(&r, user, userSize, password, passwordSize);
  Qv__DisposePasswordRequester(&r);
  return ok ? 1 : 0;
}
