import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { BooksProvider, type Directory, type DirectoryParty, type ProposalView } from '../src/client';
import { AliasChips, DirectoryScreen, EMPTY_MATCH_NOTE, PatternText, ProposalCard } from '../src/directory';
import { NavigationProvider } from '../src/frame';
import { NoticeProvider } from '../src/notice';
import { byLabel, byText, click, flush, key, mount, type, unmountAll } from './dom';
import { settle } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { answer: (_cmd: string, _args: Record<string, unknown>): Promise<unknown> => Promise.resolve(null) };
  const b = fakeBridge((cmd, args) => state.answer(cmd, args));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const party = (over: Partial<DirectoryParty>): DirectoryParty => ({
  id: 1, label: 'Личный', owner: false, incoming: 'income', category: null, distribute: false, pay_days: '',
  untracked: false, bank: '', operations: 0, aliases: [], ...over,
});

const directory: Directory = {
  accounts: [{ folder: 'tbank/1', bank: 'tbank', bank_name: 'Т-Банк', name: 'Текущий', archived: false, contracts: [] }],
  parties: [
    party({ id: 1, label: 'Личный', owner: true }),
    party({ id: 7, label: 'Работодатель', operations: 32, distribute: true, pay_days: '5,20', aliases: [{ id: 3, pattern: 'ООО Работодатель', empty_match: false }] }),
  ],
  categories: [],
  cards: [],
  proposals: [],
};

beforeEach(() => {
  bridge.calls.length = 0;
  bridge.state.answer = (cmd) => {
    if (cmd === 'directory') return Promise.resolve(directory);
    if (cmd === 'overview') return Promise.reject(new Error('нет обзора'));
    return Promise.resolve(null);
  };
});
afterEach(unmountAll);

async function mountScreen(partyId?: string) {
  const root = await mount(
    <NavigationProvider>
      <BooksProvider>
        <NoticeProvider>
          <DirectoryScreen {...(partyId !== undefined && { party: partyId })} />
        </NoticeProvider>
      </BooksProvider>
    </NavigationProvider>,
  );
  await act(() => settle());
  await flush();
  return root;
}

const chosenTab = (root: HTMLElement) => root.querySelector('[role="tab"][aria-selected="true"]')?.textContent;
const panelTitle = (root: HTMLElement) => root.querySelector('.side-panel .inline-edit-value')?.textContent;

describe('DirectoryScreen routes', () => {
  it('opens the parties with the panel of the party the route names', async () => {
    const root = await mountScreen('7');
    expect(chosenTab(root)).toBe('Стороны · 2');
    expect(panelTitle(root)).toBe('Работодатель');
    expect(root.querySelector('.directory-party-selected .directory-party-label')?.textContent).toBe('Работодатель');
    expect((byLabel(root, 'Дни выплат') as HTMLInputElement).value).toBe('5, 20');

    // Closing gives the keyboard back to the party's row.
    await click(byLabel(root, 'Закрыть'));
    await act(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    expect(root.querySelector('.side-panel')).toBeNull();
    expect((document.activeElement as HTMLElement | null)?.dataset.rowId).toBe('party-7');
  });

  it('opens the parties without a panel for an unknown party, and the accounts without a party', async () => {
    const unknown = await mountScreen('99');
    expect(chosenTab(unknown)).toBe('Стороны · 2');
    expect(unknown.querySelector('.side-panel')).toBeNull();
    unmountAll();

    const plain = await mountScreen();
    expect(chosenTab(plain)).toBe('Счета · 1');
    expect(plain.querySelector('.side-panel')).toBeNull();
  });

  it('closes the panel when another tab is chosen', async () => {
    const root = await mountScreen('7');
    await click(byText(root, '[role="tab"]', 'Карты · 0'));
    expect(root.querySelector('.side-panel')).toBeNull();
    await click(byText(root, '[role="tab"]', 'Стороны · 2'));
    expect(root.querySelector('.side-panel')).toBeNull();
  });
});

describe('PatternText', () => {
  it('switches a simplified pattern to the raw one and back without the click reaching the row', async () => {
    const row = vi.fn();
    const root = await mount(<div onClick={row}><PatternText pattern="re:(?i)\bаптек(а|и)\b|apteka" /></div>);
    expect(root.textContent).toBe('текст содержит: аптека/и, apteka шаблон');
    await click(byText(root, 'button', 'шаблон'));
    expect(root.querySelector('code')?.textContent).toBe('re:(?i)\\bаптек(а|и)\\b|apteka');
    await click(byText(root, 'button', 'словами'));
    expect(root.querySelector('code')).toBeNull();
    expect(row).not.toHaveBeenCalled();
  });

  it('shows a plain pattern as text only', async () => {
    const root = await mount(<PatternText pattern="mcc:5411" />);
    expect(root.textContent).toBe('код точки 5411');
    expect(root.querySelector('button')).toBeNull();
  });
});

describe('AliasChips', () => {
  it('adds the trimmed text, keeps the field open with the error on failure, and closes on Escape', async () => {
    const added: string[] = [];
    let refuse = true;
    const onAdd = async (pattern: string) => {
      added.push(pattern);
      if (refuse) throw new Error('такое имя уже есть');
    };
    const onDelete = vi.fn();
    const root = await mount(<AliasChips aliases={[{ id: 5, pattern: 'SHOP001', empty_match: false }]} onAdd={onAdd} onDelete={onDelete} />);
    await click(byLabel(root, 'Удалить другое имя в выписках'));
    expect(onDelete).toHaveBeenCalledWith(5);

    await click(byText(root, 'button', 'другое имя в выписках'));
    const input = root.querySelector<HTMLInputElement>('input')!;
    expect(input.placeholder).toBe('как пишут в выписке или phone:79…');
    expect(document.activeElement).toBe(input);
    await type(input, '  SHOP001  ');
    await key(input, 'Enter');
    expect(added).toEqual(['SHOP001']);
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('такое имя уже есть');
    expect(root.querySelector<HTMLInputElement>('input')?.value).toBe('  SHOP001  ');

    await key(root.querySelector('input'), 'Escape');
    expect(root.querySelector('input')).toBeNull();
    expect(added).toEqual(['SHOP001']);

    refuse = false;
    await click(byText(root, 'button', 'другое имя в выписках'));
    await type(root.querySelector<HTMLInputElement>('input')!, 'phone:79001234567');
    await key(root.querySelector('input'), 'Enter');
    expect(added).toEqual(['SHOP001', 'phone:79001234567']);
    expect(root.querySelector('input')).toBeNull();
    expect(root.querySelector('[role="alert"]')).toBeNull();
  });

  it('marks a pattern stored before that can match the empty text, and only that one', async () => {
    const root = await mount(
      <AliasChips
        aliases={[{ id: 5, pattern: 're:^', empty_match: true }, { id: 6, pattern: 'SHOP001', empty_match: false }]}
        onAdd={async () => {}}
        onDelete={() => {}}
      />,
    );
    const notes = [...root.querySelectorAll('.alias-chip-note')].map((n) => n.textContent);
    expect(notes).toEqual([EMPTY_MATCH_NOTE]);
    expect(root.querySelector('.alias-chip-empty')?.textContent).toContain('может совпасть с пустым текстом');
  });
});

describe('ProposalCard', () => {
  const proposal = (over: Partial<ProposalView>): ProposalView => ({
    id: 1, created: '2024-01-01', category_id: 2, category: 'Супермаркеты', pattern: 'ООО Ромашка', note: '<img src=x onerror=alert(1)>',
    affected: 0, changes: [], manual: 0, missing: false, ...over,
  });

  it('shows the note as text and locks its buttons while a request runs', async () => {
    let finish!: () => void;
    const edit = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const root = await mount(<ProposalCard proposal={proposal({ affected: 26 })} edit={edit} />);
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('.directory-proposal-note')?.textContent).toBe('Агент: <img src=x onerror=alert(1)>');
    expect(root.querySelector('.directory-proposal-title')?.textContent).toBe('Правило ООО Ромашка → Супермаркеты');

    await click(byText(root, 'button', ' Применить'));
    expect(edit).toHaveBeenCalledWith({ op: 'apply_proposal', id: 1 }, 'категория сменилась у 26 операций');
    const buttons = [...root.querySelectorAll<HTMLButtonElement>('.directory-proposal-actions button')];
    expect(buttons.map((b) => b.disabled)).toEqual([true, true]);
    await act(() => finish());
    await flush();
    // Success keeps them locked until the list drops the proposal.
    expect(buttons.map((b) => b.disabled)).toEqual([true, true]);
  });

  it('gives the buttons back with the failure beside them', async () => {
    const edit = vi.fn(() => Promise.reject(new Error('предложения больше нет')));
    const root = await mount(<ProposalCard proposal={proposal({ pattern: null, note: '' })} edit={edit} />);
    expect(root.querySelector('.directory-proposal-title')?.textContent).toBe('Категория операции → Супермаркеты');
    await click(byText(root, 'button', ' Отклонить'));
    expect(edit).toHaveBeenCalledWith({ op: 'reject_proposal', id: 1 }, undefined);
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('предложения больше нет');
    const buttons = [...root.querySelectorAll<HTMLButtonElement>('.directory-proposal-actions button')];
    expect(buttons.map((b) => b.disabled)).toEqual([false, false]);
  });

  it('cannot apply a proposal whose operation is gone and shows no effect', async () => {
    const root = await mount(<ProposalCard proposal={proposal({ pattern: null, note: '', missing: true })} edit={vi.fn()} />);
    expect(root.querySelector('.directory-proposal-when')?.textContent).toBe(
      'операции больше нет в базе — выписку перечитали · предложено 01.01.2024',
    );
    expect(root.querySelector('.directory-proposal-note')).toBeNull();
    expect(root.querySelector('.rule-effect')).toBeNull();
    expect(byText(root, 'button', ' Применить')!.hasAttribute('disabled')).toBe(true);
    expect(byText(root, 'button', ' Отклонить')!.hasAttribute('disabled')).toBe(false);
  });
});
