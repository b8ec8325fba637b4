// The alternative to the layer's CPU lighting, kept to measure it (web/tests/run
// --shader-patch): rewrite the emulation's generated vertex shader so that a light with
// w = 1 shines from its point and normals are used as transformed. It matches the text of
// Debian's emscripten 3.1.6; if nothing matched, it says so instead of passing silently.
(function () {
  var original = WebGLRenderingContext.prototype.shaderSource;
  WebGLRenderingContext.prototype.shaderSource = function (shader, source) {
    var patched = source
      .replace(/normalize\(u_lightPosition(\d)\)\.xyz/g,
               'normalize(u_lightPosition$1.xyz - u_lightPosition$1.w * ecPosition.xyz)')
      .replace('normalize(u_normalMatrix * a_normal)', '(u_normalMatrix * a_normal)');
    if (source.indexOf('u_lightPosition') >= 0) {
      Module.printErr(patched !== source ? 'web: lighting shader patched'
                                         : 'web: lighting shader NOT patched');
    }
    return original.call(this, shader, patched);
  };
})();
