import { act } from 'preact/test-utils';
import { useState } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AboutInfo } from '../src/client';
import {
  CHANGELOG, cleanNotes, compareVersions, inlineParts, noteSections, parseChangelog, releaseDate, releasesBetween, updateLabel,
  VersionFooter, type UpdateState,
} from '../src/version';
import { awaitFirstFrame } from '../src/client/firstFrame';
import { byLabel, byText, click, flush, mount, unmountAll } from './dom';
import type { Deferred, FakeBridge } from './fakeBridge';
import { programVersion } from './programVersion';
import packageText from '../package.json?raw';

// The bridge answers through `answer`, which each test sets.
const shell = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = {
    answer: (_cmd: string): Promise<unknown> => Promise.resolve(null),
    bridge: undefined as unknown as FakeBridge,
  };
  state.bridge = fakeBridge((cmd) => state.answer(cmd));
  window.__KORVELIN_BRIDGE__ = state.bridge;
  return state;
});

const { deferred } = await import('./fakeBridge');

afterEach(unmountAll);
beforeEach(() => {
  shell.bridge.calls.length = 0;
});

const about = (over: Partial<AboutInfo> = {}): AboutInfo => ({
  version: programVersion, dev: false, data_dir: '~/.local/share/app.korvelin.desktop', startup_error: null,
  previous_version: null, banks: [], ...over,
});

const release_1_15_1 = [
  '### Исправлено',
  '- **ledger:** правило категории срабатывает на текст как в выписке (8cd3ff6)',
  '  - правило смотрит и полный текст выписки, и обезличенный, и метку стороны — правило по имени из ленты работает',
  '  - «Предложения агента» показывают операции с текстом как в ленте; обезличенный вид — только у агента',
  '- **app:** «что нового» в окне обновления — с форматированием, а не текстом Markdown (6f86674)',
  '  - заголовки разделов, области жирным, подпункты списком',
  '  - стенд: ?update показывает окно обновления с примером',
].join('\n');

describe('the changelog', () => {
  it('names the version of the program and of the interface package as its newest release', () => {
    const copies = { changelog: parseChangelog()[0]?.version, package: (JSON.parse(packageText) as { version?: string }).version };
    expect(copies).toEqual({ changelog: programVersion, package: programVersion });
  });

  it('holds a release per section, the running version first, with the two quoted ones as written', () => {
    const entries = parseChangelog();
    expect(entries).toHaveLength(CHANGELOG.split('\n').filter((line) => line.startsWith('## ')).length);
    expect(entries[0]).toMatchObject({ version: programVersion });
    expect(entries.at(-1)).toMatchObject({ version: '1.0.0' });
    expect(entries.find((e) => e.version === '1.15.1')).toEqual({ version: '1.15.1', date: '2026-11-20', notes: release_1_15_1 });
    expect(entries.find((e) => e.version === '1.22.1')?.notes).toBe([
      '### Исправлено',
      '- Лента: остатки по дням снова складываются, когда банк проводит покупку позже',
      '  - У такой покупки — пометка «проведено ДД.ММ», а в день проводки — строка «проведены покупки 12–14 ноября · 15 шт · сумма», раскрывается списком',
      '- Конвертация без второй стороны подписана понятно: «Конвертация из Freedom USD · второй валюты нет в выписках»',
    ].join('\n'));
    for (const e of entries) expect(e.date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it('reads headings by their form only', () => {
    const text = [
      '# Ченджлог', 'вступление', '## 2.0.0 — 2027-01-02 — лишнее', '- a', '### 1.9.9 — не раздел', '## 2.0 — 2027-01-01',
      '- b', '## 1.9.0', '  ', '- c', '',
    ].join('\n');
    expect(parseChangelog(text)).toEqual([
      { version: '2.0.0', date: '2027-01-02', notes: '- a\n### 1.9.9 — не раздел' },
      { version: '1.9.0', date: '', notes: '- c' },
    ]);
  });

  it.each([
    ['1.22.1', '1.22.1', 0],
    ['1.100.0', '1.23.0', 1],
    ['1.9.0', '1.10.0', -1],
    ['2.0.0', '1.99.99', 1],
  ])('compareVersions(%s, %s) has the sign %i', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  it('lists the releases after the previous version up to the current one, newest first', () => {
    expect(releasesBetween('1.20.0', '1.22.1').map((e) => e.version)).toEqual(['1.22.1', '1.22.0', '1.21.0']);
    // The patch of an older line sits below in the text but counts by its number.
    expect(releasesBetween('1.15.0', '1.16.0').map((e) => e.version)).toEqual(['1.16.0', '1.15.1']);
  });

  it.each([
    ['equal', '1.21.0', '1.21.0'],
    ['newer previous', '1.22.0', '1.21.0'],
    ['two numbers', '1.20', '1.21.0'],
    ['null', null, '1.21.0'],
    ['a word', 'старая', '1.21.0'],
  ])('lists nothing for %s', (_, previous, current) => {
    expect(releasesBetween(previous, current)).toEqual([]);
  });

  it.each([
    ['2026-11-20', '20.11.2026'],
    ['', ''],
    ['ноябрь', 'ноябрь'],
  ])('writes the date %j as %j', (date, shown) => {
    expect(releaseDate(date)).toBe(shown);
  });
});

describe('cleanNotes', () => {
  it('drops the test stand line of 1.15.1 and tidies its items', () => {
    expect(cleanNotes(release_1_15_1)).toBe([
      '### Исправлено',
      '- Правило категории срабатывает на текст как в выписке',
      '  - правило смотрит и полный текст выписки, и обезличенный, и метку стороны — правило по имени из ленты работает',
      '  - «Предложения агента» показывают операции с текстом как в ленте; обезличенный вид — только у агента',
      '- «что нового» в окне обновления — с форматированием, а не текстом Markdown',
      '  - заголовки разделов, области жирным, подпункты списком',
    ].join('\n'));
  });

  it.each([
    ['a short commit reference', '- починено (6f8667)', '- Починено (6f8667)'],
    ['an upper-case one', '- починено (6F86674)', '- Починено (6F86674)'],
    ['стенд inside a word', '- предстенд собран', '- Предстенд собран'],
    ['a scope without bold', '- ledger: быстрее', '- Быстрее'],
    ['a bare host without a dot', '- localhost:1420 открыт', '- Localhost:1420 открыт'],
    ['a six-digit port', '- host.ru:123456', '- Host.ru:123456'],
  ])('keeps %s', (_, line, kept) => {
    expect(cleanNotes(line)).toBe(kept);
  });

  it.each([
    ['a host with a port', '- смотрите 127.0.0.1:1420 в браузере'],
    ['a named host with a port', '- dev-box.local:8080'],
    ['a build command', '- сборка через npm run build'],
    ['another tool', '- esbuild install и make test'],
    ['the stand', '- Стенд: пример окна'],
    ['the stand after punctuation', '- пример («стенд»)'],
    ['a release chore', '- выпуск 1.2.3 собран'],
    ['a release chore in capitals', '- Выпуск 1.2.3'],
  ])('drops an item with %s together with its sub-items', (_, line) => {
    expect(cleanNotes([line, '  - подпункт', '    - глубже', '- остаётся'].join('\n'))).toBe('- Остаётся');
  });

  it('drops a sub-item that alone matches, and a plain line ends the dropping', () => {
    const notes = [
      '- пункт', '  - нужный', '  - стенд: служебный', '    - выпуск 1.0.0 собран', '- npm install', '  - пропадает',
      'абзац', '  - снова виден',
    ].join('\n');
    expect(cleanNotes(notes)).toBe(['- Пункт', '  - нужный', 'абзац', '  - снова виден'].join('\n'));
  });
});

describe('noteSections', () => {
  it('groups items under their headings and ignores other lines', () => {
    const notes = [
      '- без раздела', '  - его подпункт', 'абзац не показывается', '### Новое', '- первое', '  продолжение строки',
      '  - подпункт', '#### Пусто', '## Исправлено', '- второе',
    ].join('\n');
    expect(noteSections(notes)).toEqual([
      { title: null, items: [{ text: 'без раздела', sub: ['его подпункт'] }] },
      { title: 'Новое', items: [{ text: 'первое', sub: ['подпункт'] }] },
      { title: 'Исправлено', items: [{ text: 'второе', sub: [] }] },
    ]);
  });

  it('drops a sub-item of a section that has no item yet', () => {
    expect(noteSections('### Новое\n  - сирота\n- пункт')).toEqual([{ title: 'Новое', items: [{ text: 'пункт', sub: [] }] }]);
  });
});

describe('inline markup', () => {
  it('splits bold and code spans and drops a closing commit reference', () => {
    expect(inlineParts('**app:** путь `KORVELIN_DATA` с пробелами (41d7e90)')).toEqual([
      { kind: 'bold', text: 'app:' },
      { kind: 'text', text: ' путь ' },
      { kind: 'code', text: 'KORVELIN_DATA' },
      { kind: 'text', text: ' с пробелами' },
    ]);
    expect(inlineParts('(abc) **** `` *a*')).toEqual([{ kind: 'text', text: '(abc) **** `` *a*' }]);
  });

  it('inserts markup-looking text as text', async () => {
    const { ReleaseNotes } = await import('../src/version');
    const root = await mount(<ReleaseNotes notes={'- <img src=x onerror=alert(1)> **<b>жирно</b>**'} />);
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('.md-bold')?.textContent).toBe('<b>жирно</b>');
  });
});

describe('updateLabel', () => {
  const update = { version: '1.23.0', notes: null };
  it.each<[string, UpdateState, string]>([
    ['idle with an error', { kind: 'idle', error: 'обновления не проверены: нет сети' }, 'обновления не проверены: нет сети'],
    ['idle with a note', { kind: 'idle', note: 'Установлена последняя версия — 1.21.0' }, 'Установлена последняя версия — 1.21.0'],
    ['idle', { kind: 'idle' }, 'Проверить обновления'],
    ['checking', { kind: 'checking' }, 'Проверяю обновления…'],
    ['ready with an error', { kind: 'ready', update, error: 'новой версии нет' }, 'новой версии нет. Нажмите, чтобы повторить'],
    ['ready', { kind: 'ready', update }, 'Обновить до 1.23.0: скачать, установить и перезапустить'],
    ['installing, size unknown', { kind: 'installing', update, share: null }, 'Скачиваю 1.23.0…'],
    ['installing, all of it', { kind: 'installing', update, share: 1 }, 'Устанавливаю, Корвелин перезапустится…'],
    ['installing, part of it', { kind: 'installing', update, share: 0.426 }, 'Скачиваю 1.23.0 — 43%'],
  ])('%s', (_, state, text) => {
    expect(updateLabel(state)).toBe(text);
  });
});

// The footer with the sidebar's fold under the test's control.
let fold!: (compact: boolean) => void;
function Footer({ start = false }: { start?: boolean }) {
  const [compact, setCompact] = useState(start);
  fold = setCompact;
  return <VersionFooter compact={compact} />;
}

// Answers, renders and the effects after them, until the page is still.
async function settled(): Promise<void> {
  for (let i = 0; i < 4; i++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    await flush();
  }
}

const updateButton = () => document.querySelector<HTMLButtonElement>('.update-button');
const label = () => updateButton()?.getAttribute('aria-label');
// The changelog's releases printed above the given one, newest first.
const releasesAbove = (version: string) => {
  const versions = parseChangelog().map((e) => e.version);
  return versions.slice(0, versions.indexOf(version));
};
const dialogTitle = () => [...document.querySelectorAll('.dialog-title')].map((e) => e.textContent);
const calls = (cmd: string) => shell.bridge.calls.filter((c) => c.cmd === cmd).length;

describe('VersionFooter', () => {
  it('checks once, offers the newer version and shows the download until the restart', async () => {
    let install!: Deferred<unknown>;
    shell.answer = (cmd) => {
      if (cmd === 'about') return Promise.resolve(about());
      if (cmd === 'update_check') return Promise.resolve({ version: '1.23.0', notes: null });
      install = deferred();
      return install.promise;
    };
    await mount(<Footer />);
    await settled();
    expect(byText(document, '.version-text-label', `Корвелин ${programVersion}`)).toBeDefined();
    expect(label()).toBe('Обновить до 1.23.0: скачать, установить и перезапустить');
    expect(updateButton()!.classList.contains('update-button-ready')).toBe(true);
    expect(document.querySelector('[role="status"]')?.textContent).toBe(label());

    // Progress before the installation changes nothing.
    await act(() => shell.bridge.emit('update-progress', { downloaded: 10, total: 100 }));
    expect(label()).toBe('Обновить до 1.23.0: скачать, установить и перезапустить');

    await click(updateButton());
    expect(label()).toBe('Скачиваю 1.23.0…');
    expect(updateButton()!.getAttribute('aria-busy')).toBe('true');
    await act(() => shell.bridge.emit('update-progress', { downloaded: 250_000, total: 1_000_000 }));
    expect(label()).toBe('Скачиваю 1.23.0 — 25%');
    const arc = document.querySelector('.progress-ring-arc')!.getAttribute('stroke-dasharray')!;
    expect(Number(arc.split(' ')[0])).toBeCloseTo(0.25 * 2 * Math.PI * 7);
    await act(() => shell.bridge.emit('update-progress', { downloaded: 1_000_000, total: 1_000_000 }));
    expect(label()).toBe('Устанавливаю, Корвелин перезапустится…');

    // A second click while it installs does nothing; folding keeps the state, unchecked.
    await click(updateButton());
    await act(() => fold(true));
    await settled();
    expect(label()).toBe('Устанавливаю, Корвелин перезапустится…');
    expect(calls('update_check')).toBe(1);
    expect(calls('update_install')).toBe(1);
  });

  it('offers the same update again after a failed installation', async () => {
    shell.answer = (cmd) => {
      if (cmd === 'about') return Promise.resolve(about());
      if (cmd === 'update_check') return Promise.resolve({ version: '1.23.0', notes: 'не показываются' });
      return Promise.reject('обновление не установлено: подпись не сошлась');
    };
    await mount(<Footer />);
    await settled();
    await click(updateButton());
    expect(label()).toBe('обновление не установлено: подпись не сошлась. Нажмите, чтобы повторить');
    expect(updateButton()!.classList.contains('update-button-critical')).toBe(true);
    await click(updateButton());
    expect(calls('update_install')).toBe(2);
    expect(document.body.textContent).not.toContain('не показываются');
  });

  it('reports a failed check, checks again on a click and on "check-updates", and notes the latest version', async () => {
    let checks = 0;
    shell.answer = (cmd) => {
      if (cmd === 'about') return Promise.resolve(about());
      checks += 1;
      return checks === 1 ? Promise.reject('обновления не проверены: curl: (7) нет связи') : Promise.resolve(null);
    };
    await mount(<Footer />);
    await settled();
    expect(label()).toBe('обновления не проверены: curl: (7) нет связи');
    expect(updateButton()!.classList.contains('update-button-critical')).toBe(true);
    await click(updateButton());
    expect(label()).toBe(`Установлена последняя версия — ${programVersion}`);
    await act(() => shell.bridge.emit('check-updates', null));
    await settled();
    expect(checks).toBe(3);
  });

  it('does not start a second check while one runs', async () => {
    const check = deferred<unknown>();
    shell.answer = (cmd) => (cmd === 'about' ? Promise.resolve(about()) : check.promise);
    await mount(<Footer />);
    await settled();
    expect(label()).toBe('Проверяю обновления…');
    expect(document.querySelector('[role="status"]')?.textContent).toBe('');
    await click(updateButton());
    await act(() => shell.bridge.emit('check-updates', null));
    expect(calls('update_check')).toBe(1);
    check.resolve(null);
    await settled();
  });

  it('shows what is new since the previous version once, and the whole history from it', async () => {
    shell.answer = (cmd) => Promise.resolve(cmd === 'about' ? about({ previous_version: '1.21.0' }) : null);
    await mount(<Footer />);
    await settled();
    expect(dialogTitle()).toEqual([`Корвелин обновился до ${programVersion}`]);
    expect([...document.querySelectorAll('.release-version')].map((e) => e.textContent)).toEqual(releasesAbove('1.21.0'));
    expect(document.querySelector('.release-installed')?.textContent).toBe('установлена');
    await click(byText(document, 'button', 'Вся история изменений'));
    expect(dialogTitle()).toEqual(['История изменений']);
    expect(document.querySelectorAll('.release-version')).toHaveLength(parseChangelog().length);
    await click(byLabel(document, 'Закрыть'));
    expect(dialogTitle()).toEqual([]);
    // Closed, it stays closed while the page lives: folding does not bring it back.
    await act(() => fold(true));
    await settled();
    expect(dialogTitle()).toEqual([]);
  });

  it('opens the history from the folded footer, named by its label', async () => {
    shell.answer = (cmd) => Promise.resolve(cmd === 'about' ? about() : null);
    await mount(<Footer start />);
    await settled();
    await click(byLabel(document, `Корвелин ${programVersion}: история изменений`));
    expect(dialogTitle()).toEqual(['История изменений']);
  });

  it('in a development build shows the badge, and neither checks nor shows what is new', async () => {
    shell.answer = (cmd) => Promise.resolve(cmd === 'about' ? about({ dev: true, previous_version: '1.21.0' }) : null);
    await mount(<Footer />);
    await settled();
    expect(document.querySelector('.version-text .badge')?.textContent).toBe('разработка');
    expect(updateButton()).toBeNull();
    expect(dialogTitle()).toEqual([]);
    expect(calls('update_check')).toBe(0);
    await act(() => fold(true));
    await settled();
    expect(byLabel(document, `Корвелин ${programVersion} · разработка: история изменений`)).not.toBeNull();
  });

  it('asks which version runs only once the first frame is painted, and then checks for updates', async () => {
    shell.answer = (cmd) => Promise.resolve(cmd === 'about' ? about() : null);
    let paint: FrameRequestCallback | undefined;
    const frames = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
      paint = callback;
      return 1;
    });
    awaitFirstFrame();
    frames.mockRestore();
    await mount(<Footer />);
    await settled();
    expect(calls('about')).toBe(0);
    expect(calls('update_check')).toBe(0);
    paint!(performance.now());
    await settled();
    expect(calls('about')).toBe(1);
    expect(calls('update_check')).toBe(1);
  });

  it('shows nothing and checks nothing when about fails', async () => {
    shell.answer = (cmd) => (cmd === 'about' ? Promise.reject('сбой') : Promise.resolve(null));
    const root = await mount(<Footer />);
    await settled();
    expect(root.innerHTML).toBe('');
    expect(calls('update_check')).toBe(0);
  });
});
