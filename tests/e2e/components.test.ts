// Shared components in the browser, on the test-only page that mounts them.
import { afterEach, describe, expect, it } from 'vitest';
import { closeChecked, openPage, testPagesDir, type OpenPage } from './harness';

let opened: OpenPage | undefined;

afterEach(async () => {
  const o = opened;
  opened = undefined;
  await closeChecked(o);
});

async function openComponents() {
  opened = await openPage(null, { root: testPagesDir, page: 'components.html' });
  await opened.page.locator('.side-panel').waitFor();
  return opened;
}

// Where the panel and its backdrop stand, relative to the main area.
const layout = (o: OpenPage) =>
  o.page.evaluate(() => {
    const box = (e: Element) => {
      const r = e.getBoundingClientRect();
      return { left: Math.round(r.left), right: Math.round(r.right), width: Math.round(r.width), height: Math.round(r.height) };
    };
    const area = document.getElementById('area')!;
    const panel = document.querySelector('.side-panel')!;
    const backdrop = document.querySelector('.side-panel-backdrop')!;
    return {
      area: box(area),
      panel: box(panel),
      backdrop: box(backdrop),
      position: getComputedStyle(panel).position,
      border: getComputedStyle(panel).borderLeftWidth,
      backdropShown: getComputedStyle(backdrop).display !== 'none',
      backdropColor: getComputedStyle(backdrop).backgroundColor,
      focused: document.activeElement === panel,
    };
  });

const setAreaWidth = (o: OpenPage, px: number) =>
  o.page.evaluate((w) => void (document.getElementById('area')!.style.width = `${w}px`), px);

describe('SidePanel', () => {
  it('floats with a backdrop in a 700 px main area and stands as a column at 800 px', async () => {
    const o = await openComponents();

    const narrow = await layout(o);
    expect(narrow.position).toBe('absolute');
    expect(narrow.backdropShown).toBe(true);
    expect(narrow.backdropColor).toBe('rgba(0, 0, 0, 0.3)');
    expect(narrow.backdrop.width).toBe(narrow.area.width - 2);
    // At the area's right edge (inside its 1 px border), at the default width.
    expect(narrow.panel.right).toBe(narrow.area.right - 1);
    expect(narrow.panel.width).toBe(340);
    expect(narrow.focused).toBe(true);

    await setAreaWidth(o, 800);
    const wide = await layout(o);
    expect(wide.position).toBe('relative');
    expect(wide.backdropShown).toBe(false);
    expect(wide.border).toBe('1px');
    expect(wide.panel.width).toBe(340);
    expect(wide.panel.right).toBe(wide.area.right - 1);
  });

  it('keeps Escape inside its input and closes on Escape elsewhere in it', async () => {
    const o = await openComponents();
    const note = o.page.getByLabel('Заметка');
    await note.fill('кофе');
    await note.press('Escape');
    expect(await o.page.locator('.side-panel').count()).toBe(1);

    await o.page.getByRole('button', { name: 'Закрыть' }).focus();
    await o.page.keyboard.press('Escape');
    expect(await o.page.locator('.side-panel').count()).toBe(0);
  });

  it('closes by a click on the backdrop in the floating form', async () => {
    const o = await openComponents();
    await o.page.mouse.click(40, 200);
    expect(await o.page.locator('.side-panel').count()).toBe(0);
  });

  it('resizes from the keyboard within its bounds and keeps the width', async () => {
    const o = await openComponents();
    await setAreaWidth(o, 1000);
    const handle = o.page.getByRole('separator', { name: 'Ширина панели' });
    await handle.focus();
    await handle.press('Shift+ArrowRight');
    await handle.press('ArrowLeft');
    expect(await handle.getAttribute('aria-valuenow')).toBe(String(340 + 64 - 16));
    expect((await layout(o)).panel.width).toBe(388);
    await handle.press('Shift+ArrowLeft');
    await handle.press('Shift+ArrowLeft');
    expect(await handle.getAttribute('aria-valuenow')).toBe('300');
    expect(await o.page.evaluate(() => localStorage.getItem('korvelin.width.side-panel'))).toBe('300');
    await handle.dblclick();
    expect(await handle.getAttribute('aria-valuenow')).toBe('340');
  });
});

describe('Dialog and Hint', () => {
  it('traps the focus in the dialog and gives it back to the opener', async () => {
    const o = await openComponents();
    const opener = o.page.getByRole('button', { name: 'Новый договор' });
    await opener.focus();
    await o.page.keyboard.press('Enter');
    const dialog = o.page.getByRole('dialog', { name: 'Новый договор' });
    await dialog.waitFor();
    expect(await o.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Название');
    const focused = async () => o.page.evaluate(() => document.activeElement?.textContent || document.activeElement?.getAttribute('aria-label'));
    await o.page.keyboard.press('Tab');
    expect(await focused()).toBe('Сохранить');
    await o.page.keyboard.press('Tab');
    expect(await focused()).toBe('Закрыть');
    await o.page.keyboard.press('Shift+Tab');
    expect(await focused()).toBe('Сохранить');

    await o.page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(0);
    expect(await o.page.evaluate(() => document.activeElement?.textContent)).toBe('Новый договор');
  });

  it('shows a pinned hint next to its button, above the main area', async () => {
    const o = await openComponents();
    // Without the side panel over it.
    await o.page.getByRole('button', { name: 'Закрыть' }).click();
    const button = o.page.getByRole('button', { name: 'Остаток' });
    await button.click();
    const tip = o.page.getByRole('tooltip');
    await tip.waitFor();
    expect(await tip.textContent()).toBe('ОстатокНа 1 мая: 12 500,00 ₽');
    const [b, t] = [await button.boundingBox(), await tip.boundingBox()];
    // Above the button, 6 px away, centred on it.
    expect(Math.round(t!.y + t!.height)).toBe(Math.round(b!.y - 6));
    expect(Math.abs(t!.x + t!.width / 2 - (b!.x + b!.width / 2))).toBeLessThan(1.5);
    expect(await tip.locator('.num').count()).toBe(2);

    await o.page.mouse.click(5, 5);
    expect(await tip.count()).toBe(0);
  });
});
