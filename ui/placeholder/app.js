// Stand-in page until the interface build exists: asks the backend for its version.
'use strict';

const out = document.getElementById('version');
const bridge = window.__KORVELIN_BRIDGE__;
if (!bridge) {
  out.textContent = 'Страница открыта вне окна приложения';
} else {
  bridge.invoke('about', {}).then(
    (about) => { out.textContent = `Версия ${about.version}`; },
    (error) => { out.textContent = String(error); },
  );
}
