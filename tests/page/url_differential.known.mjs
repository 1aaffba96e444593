// The disagreements with Chromium that the differential test expects, each with its reason. A rule looks at one
// disagreement (a URL case, a pattern's components, or a pattern and one address) and either gives Chromium's
// answer with the known difference undone, or gives ours outright where the whole answer is the difference.
// The test counts a disagreement as recorded when the rules together make both answers equal, and fails when a
// rule is never needed.
//
// kind "chromium": Chromium differs from the standard and we follow the standard (web-platform-tests cases are
// named where they settle it).
// kind "open": we differ from the standard; a fault still to fix. The test reports these as to-do, not as passed.

const SPECIAL = new Set(["ftp:", "file:", "http:", "https:", "ws:", "wss:"]);
const isUrl = (request) => request.url !== undefined;

function replacing(answer, fields, from, to) {
  const copy = { ...answer };
  for (const field of fields) {
    if (typeof copy[field] === "string") copy[field] = copy[field].replaceAll(from, to);
  }
  return copy;
}

// Whether two answers agree but in the given fields.
function sameExcept(a, b, fields) {
  const rest = (answer) => JSON.stringify(Object.entries(answer).filter(([key]) => !fields.includes(key)).sort());
  return rest(a) === rest(b);
}

export const KNOWN = [
  {
    kind: "chromium",
    reason: "Chromium percent-encodes | in paths; | is not in the path percent-encode set (wpt: file:///w|m)",
    adjust: (request, ours, theirs) =>
      isUrl(request) && theirs.ok && request.url.includes("|") && !request.url.includes("%7C")
        ? replacing(theirs, ["href", "pathname"], "%7C", "|") : theirs,
  },
  {
    kind: "chromium",
    reason: "Chromium percent-encodes ' in the query of non-special URLs; only special URLs' queries encode it",
    adjust: (request, ours, theirs) =>
      isUrl(request) && theirs.ok && !SPECIAL.has(theirs.protocol) && !request.url.includes("%27")
        ? replacing(theirs, ["href", "search"], "%27", "'") : theirs,
  },
  {
    kind: "chromium",
    reason: "Tabs and newlines are removed from the whole input; Chromium keeps tabs in non-special URLs as %09",
    adjust: (request, ours, theirs) => {
      if (!isUrl(request) || !theirs.ok || SPECIAL.has(theirs.protocol) || !request.url.includes("\t")) return theirs;
      if (request.url.includes("%09")) return theirs;
      // Without its tabs the rest must agree; the href then differs only in how the emptied parts serialize.
      const stripped = replacing(theirs, Object.keys(theirs), "%09", "");
      return sameExcept(stripped, ours, ["href"]) ? ours : stripped;
    },
  },
  {
    kind: "chromium",
    reason: "A file URL's origin is opaque and serializes as null; Chromium gives file://",
    adjust: (request, ours, theirs) =>
      isUrl(request) && theirs.ok && theirs.protocol === "file:" && theirs.origin === "file://"
        ? { ...theirs, origin: "null" } : theirs,
  },
  {
    kind: "chromium",
    reason: "A blob URL whose path does not parse as a URL has an opaque origin; Chromium reads an origin from it anyway",
    adjust: (request, ours, theirs) =>
      isUrl(request) && theirs.ok && theirs.protocol === "blob:" && theirs.origin !== "null" && !URL.canParse(theirs.pathname)
        ? { ...theirs, origin: "null" } : theirs,
  },
  {
    kind: "chromium",
    reason: "A space, also percent-encoded, is a forbidden host code point; Chromium takes it into special hosts as %20 (wpt: http://a b/ fails)",
    adjust: (request, ours, theirs) =>
      isUrl(request) && !ours.ok && theirs.ok && SPECIAL.has(theirs.protocol) && theirs.hostname.includes("%20") ? ours : theirs,
  },
  {
    kind: "chromium",
    reason: "An opaque host is only percent-encoded; Chromium refuses U+200D in a non-special URL's host",
    adjust: (request, ours, theirs) =>
      isUrl(request) && ours.ok && !theirs.ok && !SPECIAL.has(ours.protocol) && request.url.includes("\u200d") ? ours : theirs,
  },
  {
    kind: "chromium",
    reason: "Windows drive letters in file URLs: a path-absolute input keeps the base's drive letter and C| reads as C:; Chromium on Linux does neither (wpt: C| against file://host/dir/file)",
    adjust: (request, ours, theirs) => {
      if (!isUrl(request) || !ours.ok || !theirs.ok || ours.protocol !== "file:" || !/^\/[A-Za-z]:/.test(ours.pathname)) return theirs;
      return sameExcept(ours, theirs, ["href", "pathname"]) ? { ...theirs, href: ours.href, pathname: ours.pathname } : theirs;
    },
  },
  {
    kind: "chromium",
    reason: "A backslash is no separator in a non-special URL; Chromium reads it as one in dot segments (/.\\b) and relative references (\\\\x against sc://h/a/b)",
    adjust: (request, ours, theirs) =>
      isUrl(request) && ours.ok && !SPECIAL.has(ours.protocol) && request.url.includes("\\") ? ours : theirs,
  },
  {
    kind: "chromium",
    reason: "Fixed text of a hostname pattern is canonicalized against a special dummy URL, so '/' with nothing before it (\"{/x}\") is a host-missing failure; Chromium drops it",
    adjust: (request, ours, theirs) =>
      !isUrl(request) && request.input === undefined && ours.ok === false && theirs.ok !== false && theirs.hostname?.includes("{}")
        ? ours : theirs,
  },
];
