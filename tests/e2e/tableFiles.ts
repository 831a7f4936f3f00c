// Shared steps of the browser tests of table files on the small world: the statements
// screen, a file chosen, «Разметка файла» worked by the keyboard, the new-contract dialog,
// and what the stand then holds.
import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import type { Backend } from './backend';
import { openWorld, settled, type WorldPage } from './screens';

export interface Upload { name: string; mimeType: string; buffer: Buffer }
export const csvFile = (name: string, buffer: Buffer): Upload => ({ name, mimeType: 'text/csv', buffer });

export async function openStatements(dir: string, size?: { width: number; height: number }): Promise<WorldPage> {
  const w = await openWorld(dir, size ?? {});
  await w.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
  await w.page.locator('.coverage-grid').waitFor();
  await settled(w.backend);
  return w;
}

export const chooseFiles = (w: WorldPage, files: Upload[]) => w.page.locator('.pdf-import input[type="file"]').setInputFiles(files);
export const mappingDialog = (page: Page) => page.getByRole('dialog', { name: 'Разметка файла' });

// The live preview has answered the mapping as it stands.
export async function previewSettled(w: WorldPage): Promise<void> {
  await settled(w.backend);
  await mappingDialog(w.page).locator('.mapping-reading').waitFor({ state: 'detached' });
}

// Chooses a column's role by the keyboard alone: the select takes the focus and the arrows
// walk its roles until the wanted one stands.
export async function roleByKeyboard(page: Page, column: string, label: string): Promise<void> {
  const select = mappingDialog(page).getByRole('combobox', { name: `Роль: ${column}` });
  await select.focus();
  const texts = await select.evaluate((s: HTMLSelectElement) => [...s.options].map((o) => o.text));
  const shown = () => select.evaluate((s: HTMLSelectElement) => s.options[s.selectedIndex]!.text);
  const from = texts.indexOf(await shown());
  const to = texts.indexOf(label);
  expect(to).toBeGreaterThanOrEqual(0);
  for (let i = from; i !== to; i += Math.sign(to - from)) await page.keyboard.press(to > from ? 'ArrowDown' : 'ArrowUp');
  expect(await shown()).toBe(label);
}

export async function typeInto(page: Page, name: string, text: string): Promise<void> {
  const field = mappingDialog(page).getByRole('textbox', { name, exact: true });
  await field.focus();
  await page.keyboard.type(text);
}

// The file's number is a new contract: it becomes a new account named `name`.
export async function adoptAsNew(page: Page, name: string): Promise<void> {
  const dialog = page.getByRole('dialog', { name: 'Новый договор' });
  await dialog.waitFor();
  const fresh = dialog.getByRole('radio', { name: 'Новый счёт' });
  if (await fresh.count() > 0) await fresh.click();
  await dialog.getByRole('textbox', { name: 'Название счёта' }).fill(name);
  await dialog.getByRole('button', { name: 'Завести и загрузить' }).click();
  await dialog.waitFor({ state: 'detached' });
}

export const replyTexts = (page: Page) => page.locator('.reply-text').allTextContents();

function answer<T>(reply: unknown, cmd: string): T {
  expect(reply, cmd).not.toHaveProperty('err');
  return (reply as { ok: T }).ok;
}

// The account the stand holds under `name`.
export async function accountNamed(backend: Backend, name: string): Promise<{ id: string; name: string; bank_name: string }> {
  const overview = answer<{ accounts: Array<{ id: string; name: string; bank_name: string }> }>(
    await backend.invoke('overview', { start: '2025-01-01', end: '2025-05-05' }), 'overview');
  const account = overview.accounts.find((a) => a.name === name);
  expect(account, name).toBeDefined();
  return account!;
}

export interface StoredStatement { from: string; to: string; id: number; level: string; opening: string | null; closing: string | null }

export async function statementsOf(backend: Backend, account: string): Promise<StoredStatement[]> {
  const listed = answer<Array<{ statements: StoredStatement[] }>>(
    await backend.invoke('statements', { account, start: '2000-01-01', end: '2025-05-05' }), 'statements');
  return listed.flatMap((a) => a.statements);
}

// The account's operations, oldest first, as [day, amount, description].
export async function operationsOf(backend: Backend, account: string): Promise<Array<[string, string, string]>> {
  const page = answer<{ items: Array<{ date: string; amount: string; description: string; id: number }> }>(
    await backend.invoke('operations', { query: { start: '2000-01-01', end: '2025-05-05', account, limit: 500 } }), 'operations');
  return page.items
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id - b.id))
    .map((o) => [o.date, o.amount, o.description]);
}
