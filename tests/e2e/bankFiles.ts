// Statement files of other banks for the browser tests, written as the banks write them: a
// VTB-like CSV in windows-1251 with its block of totals above the rows, and a T-Bank-like
// CSV in UTF-8 with a BOM and no balances. Names and numbers are made up.

// windows-1251 as bytes: the table is read off the decoder itself, so it is exactly the one
// the program must undo.
function cp1251Table(): Map<string, number> {
  const decoder = new TextDecoder('windows-1251');
  const table = new Map<string, number>();
  for (let b = 0x80; b <= 0xff; b++) table.set(decoder.decode(new Uint8Array([b])), b);
  return table;
}

export function windows1251(text: string): Buffer {
  const table = cp1251Table();
  const out: number[] = [];
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    if (code < 0x80) out.push(code);
    else {
      const b = table.get(ch);
      if (b === undefined) throw new Error(`нет в windows-1251: ${ch}`);
      out.push(b);
    }
  }
  return Buffer.from(out);
}

export function utf8WithBom(text: string): Buffer {
  return Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, 'utf8')]);
}

export interface BankRow {
  // "DD.MM.YYYY HH:MM" as printed.
  at: string;
  kopecks: number;
  description: string;
  status?: string;
}

export const vtbPending = 'В обработке';

// Kopecks as the banks print them: «-1 500,50».
export function printedAmount(kopecks: number): string {
  const sign = kopecks < 0 ? '-' : '';
  const abs = Math.abs(kopecks);
  const whole = String(Math.floor(abs / 100)).replace(/\B(?=(\d{3})+(?!\d))/gu, ' ');
  return `${sign}${whole},${String(abs % 100).padStart(2, '0')}`;
}

const booked = (rows: ReadonlyArray<BankRow>, sign: 1 | -1) =>
  rows.filter((r) => r.status !== vtbPending && Math.sign(r.kopecks) === sign).reduce((s, r) => s + r.kopecks, 0);

// A VTB card statement: the block of totals (closing, income, spending of the booked rows)
// above the header, pending rows «В обработке». The header's «Проведено» and «Детали» are
// words no guess takes, so their roles are the user's to choose. `incomeShift` tampers
// with the printed income (the opening follows from the other three, so a closing alone
// could not be caught).
export function vtbCsv(rows: ReadonlyArray<BankRow>, opening: number, incomeShift = 0): Buffer {
  const income = booked(rows, 1);
  const spending = -booked(rows, -1);
  const closing = opening + income - spending;
  const lines = [
    'Выписка по карте;;;;',
    `Баланс на конец периода;${printedAmount(closing)};;;`,
    `Поступления;${printedAmount(income + incomeShift)};;;`,
    `Списания;${printedAmount(spending)};;;`,
    'Дата операции;Проведено;Сумма операции;Детали;Статус',
    ...rows.map((r) => `${r.at};${r.at.slice(0, 10)};${printedAmount(r.kopecks)};${r.description};${r.status ?? 'Исполнено'}`),
  ];
  return windows1251(`${lines.join('\r\n')}\r\n`);
}

export const tbankHeader = ['Дата операции', 'Статус', 'Сумма', 'Валюта', 'Описание'];

// A T-Bank CSV: UTF-8 with a BOM, no balances, no account number, «Статус» OK / FAILED.
export function tbankCsv(rows: ReadonlyArray<BankRow>): Buffer {
  const lines = [
    tbankHeader.join(';'),
    ...rows.map((r) => `${r.at}:00;${r.status ?? 'OK'};${printedAmount(r.kopecks)};RUB;${r.description}`),
  ];
  return utf8WithBom(`${lines.join('\n')}\n`);
}
