// Refused:
const char *a = Qv_GetCatalogString(412, "White Point");
const char *b = Qv_GetCatalogString(88);
// The id is named here, so the second argument alone is enough to have the call refused.
const char *c = Qv_GetCatalogString(kTextOptions, "Options");
const char *d = Qv_GetCatalogString(84 + c, kNames[c]);
const char *e = Qv_GetCatalogString(
    231, "Some of the program's pictures could not be found.");
const char *f = Qv_GetCatalogString(tip, "");
// Passed:
const char *g = Qv_GetCatalogString(kTextWhitePoint), *h = Qv_GetCatalogString(row.label);
// An offset added to a named constant passes, while 84 + c above starts from a bare number.
const char *i = Qv_GetCatalogString(kFirstCodeText + code);
// Qv_GetCatalogString(412, "in a comment")
const char *j = Qv_TokenLabel, Qv_GetCatalogString(kTextLow), Qv_SpaceHGap, 3;
