import { describe, expect, it } from 'vitest';
import { candidates, namePattern, phonePattern } from '../src/firststart/patterns';

describe('owner alias patterns', () => {
  it('reads Russian mobile numbers however they are written', () => {
    const cases: Array<[string, string | undefined]> = [
      ['8 (900) 123-45-67', 'phone:79001234567'],
      ['9001234567', 'phone:79001234567'],
      ['+7 900 123-45-67', 'phone:79001234567'],
      ['+7 495 123-45-67', 'phone:74951234567'],
      ['+380 44 123 4567', undefined],
      ['900 123 45', undefined],
      ['', undefined],
    ];
    for (const [text, pattern] of cases) expect(phonePattern(text), text).toBe(pattern);
  });

  it('joins a name by single blanks and refuses one shorter than 3', () => {
    expect(namePattern('  Иванов   Иван ')).toBe('Иванов Иван');
    expect(namePattern('IVAN\tIVANOV')).toBe('IVAN IVANOV');
    expect(namePattern('Ив')).toBeUndefined();
    expect(namePattern('   ')).toBeUndefined();
  });

  it('offers the names then the phone, leaving out refused, known and repeated ones', () => {
    expect(candidates('  Иванов   Иван ', '', '8 (900) 123-45-67', [])).toEqual(['Иванов Иван', 'phone:79001234567']);
    expect(candidates('Иванов Иван', 'IVAN IVANOV', '8 (900) 123-45-67', ['Иванов Иван'])).toEqual(['IVAN IVANOV', 'phone:79001234567']);
    expect(candidates('Ив', 'Иванов Иван', '', [])).toEqual(['Иванов Иван']);
    expect(candidates('Иванов Иван', 'Иванов  Иван', '+380 44 123 4567', [])).toEqual(['Иванов Иван']);
    expect(candidates('Иванов Иван', '', '', ['Иванов Иван'])).toEqual([]);
  });
});
