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

// ---- Spreadsheets and OFX ----

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(data: Buffer): number {
  let c = 0xffffffff;
  for (const b of data) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// What a local header and a directory record share, from `at`: the version needed, the
// flags (names in UTF-8), the method (stored), the crc, both sizes and the name's length.
function sharedFields(header: Buffer, at: number, crc: number, size: number, nameLength: number): void {
  header.writeUInt16LE(20, at);
  header.writeUInt16LE(0x0800, at + 2);
  header.writeUInt32LE(crc, at + 10);
  header.writeUInt32LE(size, at + 14);
  header.writeUInt32LE(size, at + 18);
  header.writeUInt16LE(nameLength, at + 22);
}

// A zip archive of the parts as they are (stored, not compressed).
function zipStored(parts: ReadonlyArray<readonly [string, string]>): Buffer {
  const locals: Buffer[] = [];
  const central: Buffer[] = [];
  let offset = 0;
  for (const [name, text] of parts) {
    const nameBytes = Buffer.from(name, 'utf8');
    const data = Buffer.from(text, 'utf8');
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    sharedFields(local, 4, crc, data.length, nameBytes.length);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    sharedFields(entry, 6, crc, data.length, nameBytes.length);
    entry.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    central.push(entry, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(parts.length, 8);
  end.writeUInt16LE(parts.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const xmlText = (t: string) => t.replace(/&/gu, '&amp;').replace(/</gu, '&lt;').replace(/>/gu, '&gt;').replace(/"/gu, '&quot;');
const columnName = (c: number) => String.fromCharCode(65 + c);
const xmlHead = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const mainNs = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const relNs = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const packageRels = 'http://schemas.openxmlformats.org/package/2006/relationships';

export interface Sheet { name: string; rows: ReadonlyArray<ReadonlyArray<string | number>> }

// A workbook as a spreadsheet program writes one: texts in their cells, numbers as numbers.
export function xlsxBook(sheets: ReadonlyArray<Sheet>): Buffer {
  const types = `${xmlHead}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">`
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/></Types>';
  const root = `${xmlHead}<Relationships xmlns="${packageRels}"><Relationship Id="rId1" Type="${relNs}/officeDocument" Target="xl/workbook.xml"/></Relationships>`;
  const workbook = `${xmlHead}<workbook xmlns="${mainNs}" xmlns:r="${relNs}"><sheets>`
    + sheets.map((s, i) => `<sheet name="${xmlText(s.name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('') + '</sheets></workbook>';
  const rels = `${xmlHead}<Relationships xmlns="${packageRels}">`
    + sheets.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${relNs}/worksheet" Target="worksheets/sheet${i + 1}.xml"/>`).join('')
    + `<Relationship Id="rId${sheets.length + 1}" Type="${relNs}/styles" Target="styles.xml"/></Relationships>`;
  const styles = `${xmlHead}<styleSheet xmlns="${mainNs}"><cellXfs count="1"><xf numFmtId="0"/></cellXfs></styleSheet>`;
  const sheetParts = sheets.map((s, n) => {
    const rows = s.rows.map((row, r) => `<row r="${r + 1}">${row.map((cell, c) => {
      const ref = `${columnName(c)}${r + 1}`;
      return typeof cell === 'number' ? `<c r="${ref}"><v>${cell}</v></c>` : `<c r="${ref}" t="inlineStr"><is><t>${xmlText(cell)}</t></is></c>`;
    }).join('')}</row>`).join('');
    return [`xl/worksheets/sheet${n + 1}.xml`, `${xmlHead}<worksheet xmlns="${mainNs}"><sheetData>${rows}</sheetData></worksheet>`] as const;
  });
  return zipStored([
    ['[Content_Types].xml', types], ['_rels/.rels', root], ['xl/workbook.xml', workbook],
    ['xl/_rels/workbook.xml.rels', rels], ['xl/styles.xml', styles], ...sheetParts,
  ]);
}

export interface OfxOperation { posted: string; amount: string; fitid: string; name: string }

// An OFX 1.x statement in windows-1251, as a Russian bank's internet bank exports one.
export function ofxStatement(o: { account: string; start: string; end: string; closing: string; operations: ReadonlyArray<OfxOperation> }): Buffer {
  const head = 'OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1251\r\n'
    + 'COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n';
  const body = [
    '<OFX>', '<SIGNONMSGSRSV1>', '<SONRS>', '<STATUS>', '<CODE>0', '<SEVERITY>INFO', '</STATUS>', `<DTSERVER>${o.end}120000`,
    '<LANGUAGE>RUS', '<FI>', '<ORG>Северный банк', '<FID>1234', '</FI>', '</SONRS>', '</SIGNONMSGSRSV1>',
    '<BANKMSGSRSV1>', '<STMTTRNRS>', '<TRNUID>1', '<STATUS>', '<CODE>0', '<SEVERITY>INFO', '</STATUS>', '<STMTRS>', '<CURDEF>RUB',
    '<BANKACCTFROM>', '<BANKID>044525000', `<ACCTID>${o.account}`, '<ACCTTYPE>CHECKING', '</BANKACCTFROM>',
    '<BANKTRANLIST>', `<DTSTART>${o.start}`, `<DTEND>${o.end}`,
    ...o.operations.flatMap((op) => [
      '<STMTTRN>', `<TRNTYPE>${op.amount.startsWith('-') ? 'DEBIT' : 'CREDIT'}`, `<DTPOSTED>${op.posted}`, `<TRNAMT>${op.amount}`,
      `<FITID>${op.fitid}`, `<NAME>${op.name}`, '</STMTTRN>',
    ]),
    '</BANKTRANLIST>', '<LEDGERBAL>', `<BALAMT>${o.closing}`, `<DTASOF>${o.end}`, '</LEDGERBAL>',
    '</STMTRS>', '</STMTTRNRS>', '</BANKMSGSRSV1>', '</OFX>',
  ];
  return windows1251(`${head}${body.join('\n')}\n`);
}
