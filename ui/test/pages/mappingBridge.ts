// The bridge of the mapping's test page, put in place before the client reads it: it answers
// the file commands as the program would for a VTB-like statement, and keeps every call.
import type { FilePreview, FileProfile, StatementPreview } from '../../src/client/records';

export const vtbRows = [
  ['Выписка по счёту 40817810000000001234', '', '', '', ''],
  ['Баланс на конец периода', '82 604,01', '', '', ''],
  ['Поступления', '10 000,00', '', '', ''],
  ['Списания', '1 800,50', '', '', ''],
  ['Дата операции', 'Дата обработки', 'Сумма операции', 'Описание', 'Статус'],
  ['01.05.2025 10:15', '02.05.2025', '-1 500,50', 'Кофейня «Зерно», Москва', 'Исполнено'],
  ['03.05.2025 09:00', '03.05.2025', '10 000,00', 'Зарплата за апрель', 'Исполнено'],
  ['03.05.2025 19:40', '04.05.2025', '-300,00', 'Такси', 'Исполнено'],
  ['04.05.2025 18:30', '', '-250,00', 'Аптека', 'В обработке'],
];

const params = new URLSearchParams(location.search);
// `none`: a file with no totals and no balances.
const unchecked = params.get('level') === 'none';

function statement(): StatementPreview {
  return {
    account_number: '40817810000000001234', currency: 'RUB', period_from: '2025-05-01', period_to: '2025-05-03',
    opening: unchecked ? null : '74404.51', closing: unchecked ? null : '82604.01', level: unchecked ? 'none' : 'printed',
    operations: 3, skipped: 0, pending: 1,
    first: [
      { date: '2025-05-01', amount: '-1500.50', description: 'Кофейня «Зерно», Москва' },
      { date: '2025-05-03', amount: '10000.00', description: 'Зарплата за апрель' },
      { date: '2025-05-03', amount: '-300.00', description: 'Такси' },
    ],
  };
}

export const firstPreview: FilePreview = {
  format: 'csv', encoding: 'windows-1251', delimiter: ';', rows: vtbRows, sheets: [], sheet: '', header: vtbRows[4]!, profiles: [],
  statement: null, problems: [], file: '',
};

const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
(window as unknown as { __calls: typeof calls }).__calls = calls;

function answer(cmd: string, args: Record<string, unknown>): unknown {
  switch (cmd) {
    case 'file_preview': {
      const profile = args.profile as FileProfile | undefined;
      const noDate = profile !== undefined && profile.columns.date === null;
      return {
        ...firstPreview,
        statement: profile && !noDate ? statement() : null,
        problems: noDate ? ['в строке 6 нет даты: выберите столбец «Дата операции»'] : [],
      };
    }
    case 'file_profile_save': return args.profile;
    case 'import_pdf': return {
      file: args.name, ok: true, message: '', account: 'ВТБ', added: 3, replaced: 0, known: false, snapshot: null,
      inbox: null, unknown: null, level: unchecked ? 'none' : 'printed', skipped: 0, pending: 1, folder: 'file/vtb',
    };
    case 'file_profile_delete': return null;
    case 'statement_check': return null;
    default: throw `нет команды ${cmd}`;
  }
}

Object.defineProperty(window, '__KORVELIN_BRIDGE__', {
  value: Object.freeze({
    invoke: (cmd: string, args: Record<string, unknown>) => {
      calls.push({ cmd, args });
      return new Promise((resolve, reject) => {
        setTimeout(() => {
          try {
            resolve(answer(cmd, args));
          } catch (e) {
            reject(e);
          }
        }, 10);
      });
    },
    listen: () => () => undefined,
  }),
});
