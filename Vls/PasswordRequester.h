// The question for a user name and password when a server asks for them
// (the HTTP download's AskCredentials, host/dos/httpdownload.h): a
// requester with the server's name and realm, a name field and a password
// field whose text is drawn as dots and never copied to the clipboard.
//
// The password lives in the field only while the requester is open, and
// in the caller's buffer; the field is emptied before the requester goes.
#pragma once

#include "host/exec/types.h"

struct Qv_PasswordRequester {
  ULONG root;       // a Group
  ULONG user;       // StringEdit
  ULONG password;   // StringEdit with Qv_StringEditPassword
};

// Builds the tree for the host and realm (either may be empty); 1, or 0
// when it cannot be made.
BOOL Qv__BuildPasswordRequester(Qv_PasswordRequester *r, CONST_STRPTR host, CONST_STRPTR realm);
// Copies the two texts into the buffers (sizes with the zero; cut to fit)
// and empties the password field.
void Qv__ReadPasswordRequester(const Qv_PasswordRequester *r, char *user, ULONG userSize, char *password,
                               ULONG passwordSize);
void Qv__DisposePasswordRequester(Qv_PasswordRequester *r);

// Asks on the image base's screen; 1 with the buffers filled on Ok (send
// the request again), 0 on Cancel (the buffers are left empty).
LONG Qv_AskForPassword(CONST_STRPTR host, CONST_STRPTR realm, char *user, ULONG userSize, char *password,
                       ULONG passwordSize);
