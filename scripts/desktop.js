// Desktop shell script: evaluated in the main window's top-level document after every finished load. It may
// run many times in one document, so every run leaves exactly one style element, one title bar strip and one
// set of shortcuts behind.
(function () {
  var root = document.documentElement;

  try {
    root.classList.add("lwl-desktop");
  } catch (e) {
    // A document whose root cannot take classes still gets the rest of the shell.
  }

  var css = [
    ":root { --lwl-tb: 30px; }",
    ".lwl-desktop ::-webkit-scrollbar { width: 10px; height: 10px; }",
    ".lwl-desktop ::-webkit-scrollbar-thumb { background: rgba(140,140,150,.45); border-radius: 8px;" +
      " border: 2px solid transparent; background-clip: content-box; }",
    ".lwl-desktop ::-webkit-scrollbar-thumb:hover { background: rgba(140,140,150,.7);" +
      " background-clip: content-box; }",
    ".lwl-desktop ::-webkit-scrollbar-track { background: transparent; }",

    "#lwl-titlebar { position: fixed; top: 0; left: 0; right: 0; height: var(--lwl-tb);" +
      " z-index: 2147483647; background: transparent; }",
    "#lwl-titlebar .lwl-tb-controls { position: absolute; top: 0; right: 0; height: 100%;" +
      " display: flex; align-items: center; gap: 2px; padding-right: 6px;" +
      " opacity: 0; transform: translateY(-3px); pointer-events: none;" +
      " transition: opacity .16s ease, transform .16s ease; }",
    "#lwl-titlebar.lwl-show .lwl-tb-controls { opacity: 1; transform: none; pointer-events: auto; }",
    "#lwl-titlebar .lwl-tb-nav { position: absolute; top: 0; left: 0; height: 100%;" +
      " display: flex; align-items: center; gap: 2px; padding-left: 6px;" +
      " opacity: 0; transform: translateY(-3px); pointer-events: none;" +
      " transition: opacity .16s ease, transform .16s ease; }",
    "#lwl-titlebar.lwl-show .lwl-tb-nav { opacity: 1; transform: none; pointer-events: auto; }",
    "#lwl-titlebar .lwl-tb-btn { width: 30px; height: 22px; display: flex; align-items: center;" +
      " justify-content: center;" +
      " border-radius: 6px; cursor: pointer; color: rgba(120,122,132,.95); font-size: 12px; line-height: 1;" +
      " -webkit-backdrop-filter: blur(6px); backdrop-filter: blur(6px); background: rgba(140,140,150,.10); }",
    "#lwl-titlebar .lwl-tb-btn:hover { background: rgba(140,140,150,.26); color: #111; }",
    "#lwl-titlebar .lwl-tb-btn.lwl-close:hover { background: #e81123; color: #fff; }",

    // The page keeps its content clear of the strip, so nothing hides behind it and the strip stays free for
    // dragging the window. Every rule is !important so that it wins over the page's own rules.
    ".lwl-desktop aside { top: var(--lwl-tb) !important; height: calc(100vh - var(--lwl-tb)) !important; }",
    ".lwl-desktop main { padding-top: var(--lwl-tb) !important; }",
    ".lwl-desktop main .top-6.right-6 { top: calc(1.5rem + var(--lwl-tb)) !important; }",
    ".lwl-study aside { display: none !important; }",
    ".lwl-study main { padding-left: 0 !important; }"
  ].join("\n");

  var oldStyle = document.getElementById("lwl-desktop-style");
  if (oldStyle) {
    oldStyle.parentNode.removeChild(oldStyle);
  }
  // Created in the XHTML namespace so that the rules also apply in XML documents, where a plain
  // createElement would give an element without meaning.
  var style = document.createElementNS("http://www.w3.org/1999/xhtml", "style");
  style.id = "lwl-desktop-style";
  style.textContent = css;
  (document.head || root).appendChild(style);

  // The window object of the host's page interface is looked up on every click, so that the interface only
  // has to exist by the time a button is pressed.
  function win() {
    return window.__LANTERNWELL__.window.getCurrentWindow();
  }

  function buildTitlebar() {
    var oldStrip = document.getElementById("lwl-titlebar");
    if (oldStrip) {
      oldStrip.parentNode.removeChild(oldStrip);
    }
    if (!document.body) {
      return;
    }

    var strip = document.createElement("div");
    strip.id = "lwl-titlebar";
    // The host starts a window drag on a press directly on this element; the empty value leaves the groups
    // and buttons inside it out of the drag region.
    strip.setAttribute("data-lw-drag-region", "");

    function group(cls, buttons) {
      var g = document.createElement("div");
      g.className = cls;
      buttons.forEach(function (b) {
        var btn = document.createElement("div");
        btn.className = "lwl-tb-btn " + b[0];
        btn.title = b[1];
        btn.innerHTML = b[2];
        btn.addEventListener("click", function (e) {
          e.stopPropagation();
          b[3]();
        });
        g.appendChild(btn);
      });
      strip.appendChild(g);
      return g;
    }

    var nav = group("lwl-tb-nav", [
      ["lwl-back", "Back (Alt+Left)", "&#8592;", function () { window.history.back(); }],
      ["lwl-fwd", "Forward (Alt+Right)", "&#8594;", function () { window.history.forward(); }]
    ]);
    var controls = group("lwl-tb-controls", [
      ["lwl-min", "Minimize", "&#8211;", function () { win().minimize(); }],
      ["lwl-max", "Maximize", "&#9633;", function () { win().toggleMaximize(); }],
      ["lwl-close", "Close", "&#10005;", function () { win().close(); }]
    ]);

    document.body.appendChild(strip);

    var hideTimer = null;
    function reveal(show) {
      clearTimeout(hideTimer);
      hideTimer = null;
      if (show) {
        strip.classList.add("lwl-show");
      } else {
        hideTimer = setTimeout(function () {
          hideTimer = null;
          strip.classList.remove("lwl-show");
        }, 450);
      }
    }
    strip.__lwlReveal = reveal;

    // One mouse listener serves every strip this document ever gets: it looks up the strip that is in the
    // document now, so a replaced strip is never revealed again.
    if (!document.__lwlRevealBound) {
      document.__lwlRevealBound = true;
      document.addEventListener("mousemove", function (e) {
        var current = document.getElementById("lwl-titlebar");
        if (current && current.__lwlReveal) {
          current.__lwlReveal(e.clientY <= 44);
        }
      });
    }
    nav.addEventListener("mouseenter", function () { reveal(true); });
    controls.addEventListener("mouseenter", function () { reveal(true); });
  }

  // Document-level listeners are attached once per document; later runs only replace the style and the strip,
  // so every key press and click is acted on once however often this script has run.
  var firstRun = !document.__lwlDesktopBound;
  document.__lwlDesktopBound = true;

  if (firstRun) {
    // History shortcuts are a safety net: the learner can never get stuck on a course page that has no back
    // button of its own.
    document.addEventListener("keydown", function (e) {
      if (e.altKey && e.key === "ArrowLeft") {
        e.preventDefault();
        window.history.back();
      } else if (e.altKey && e.key === "ArrowRight") {
        e.preventDefault();
        window.history.forward();
      }
    });

    document.addEventListener("mouseup", function (e) {
      if (e.button === 3) {
        e.preventDefault();
        window.history.back();
      } else if (e.button === 4) {
        e.preventDefault();
        window.history.forward();
      }
    });
  }

  window.__lwlToggleStudyMode = function () {
    document.documentElement.classList.toggle("lwl-study");
  };

  if (firstRun) {
    document.addEventListener("keydown", function (e) {
      if (e.ctrlKey && e.shiftKey && (e.key === "F" || e.key === "f")) {
        e.preventDefault();
        window.__lwlToggleStudyMode();
      }
    });

    // The browser's own context menu (reload, back, inspect) would break the feel of an application.
    document.addEventListener("contextmenu", function (e) {
      e.preventDefault();
    });
  }

  buildTitlebar();
})();
