// The browser shell's JavaScript half (see web_shell.h): the WebGL context with emscripten's
// GL 1.1 emulation, the soundtrack through Web Audio, the end of the show with its sync log,
// and the test hooks. The page (index.html) keeps the rest in Module.webShell: the audio
// decoded while the show's folder loaded, and what the page shows.
mergeInto(LibraryManager.library, {
  web_page_create_context__deps: ['$Browser', '$GL'],
  web_page_create_context: function() {
    // As the desktop's window: no multisampling, no alpha (the page never shows through the
    // picture), a depth buffer; the emulation hooks itself on in Browser.createContext.
    var context = Browser.createContext(Module['canvas'], true, true, {
      majorVersion: 1, antialias: false, alpha: false, depth: true, stencil: false,
      premultipliedAlpha: false, preserveDrawingBuffer: false, powerPreference: 'high-performance'
    });
    return context ? 1 : 0;
  },

  web_page_start_music__deps: ['web_page_play_music_at'],
  web_page_play_music_at__deps: ['web_page_stop_music'],
  web_page_start_music: function(fileName) {
    var shell = Module['webShell'];
    var name = UTF8ToString(fileName);
    var audio = shell && shell.audio;
    if (!audio || !audio.context) {
      err('music: no sound device (' + ((audio && audio.problem) || 'no Web Audio') + '); the show plays silently');
      return 0;
    }
    if (audio.source) return 1;
    if (!audio.buffer) {
      err('music: ' + (audio.problem || ('cannot decode ' + name)));
      return 0;
    }
    _web_page_play_music_at(0);
    return 1;
  },

  // The soundtrack from `seconds` on (a seek's landing, a resume), through one gain node
  // that mutes it; a source plays once, so each start makes a new one.
  web_page_play_music_at: function(seconds) {
    var audio = Module['webShell'] && Module['webShell'].audio;
    if (!audio || !audio.context || !audio.buffer) return;
    _web_page_stop_music();
    if (!audio.gain) {
      audio.gain = audio.context.createGain();
      audio.gain.connect(audio.context.destination);
      audio.gain.gain.value = audio.muted ? 0 : 1;
    }
    var source = audio.context.createBufferSource();
    source.buffer = audio.buffer;
    source.connect(audio.gain);
    if (seconds < audio.buffer.duration) source.start(0, Math.max(0, seconds));
    audio.source = source;
    audio.startedAt = seconds;
  },

  web_page_mute_music: function(muted) {
    var audio = Module['webShell'] && Module['webShell'].audio;
    if (!audio) return;
    audio.muted = !!muted;
    if (audio.gain) audio.gain.gain.value = muted ? 0 : 1;
  },

  web_page_stop_music: function() {
    var audio = Module['webShell'] && Module['webShell'].audio;
    if (audio && audio.source) {
      try { audio.source.stop(); } catch (e) {}
      audio.source.disconnect();
      audio.source = null;
    }
  },

  web_page_paused: function(paused) {
    Module['webShell'].paused(!!paused);
  },

  web_page_show_ended: function(status, logFile) {
    var name = UTF8ToString(logFile);
    var text = null;
    if (name) {
      try { text = FS.readFile(name, { encoding: 'utf8' }); } catch (e) { err('music: cannot read ' + name); }
    }
    Module['webShell'].showEnded(status, text);
  },

  web_page_hand_out_frame: function(frame, rgba, width, height) {
    var listener = Module['webShell'].onFrame;
    if (listener) listener(frame, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
  },

  web_page_gl_error: function(frame, error) {
    Module['webShell'].glError(frame, error);
  },

  web_page_frame_done: function(frames, demoSeconds, drawMs) {
    Module['webShell'].frameDone(frames, demoSeconds, drawMs);
  },
});
