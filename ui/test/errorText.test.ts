import { describe, expect, it } from 'vitest';
import { errorText } from '../src/client/errorText';

describe('errorText', () => {
  it.each<[string, unknown, string]>([
    ['a plain prefix', 'Error: x', 'x'],
    ['an uncaught typed prefix', 'Uncaught TypeError: y', 'y'],
    ['an uncaught plain prefix', 'Uncaught Error:   z ', 'z'],
    ['a backend message unchanged', 'база: нет такого счёта', 'база: нет такого счёта'],
    ['only one prefix', 'Error: Error: x', 'Error: x'],
    ['a prefix in the middle', 'снова Error: x', 'снова Error: x'],
    ['a lower-case word', 'typeError: x', 'typeError: x'],
    ['the empty text', '', 'Неизвестная ошибка'],
    ['a bare prefix', 'Error:', 'Неизвестная ошибка'],
    ['blanks', '  \n', 'Неизвестная ошибка'],
    ['an error object', new TypeError('сломалось'), 'сломалось'],
    ['an error without message', new Error(''), 'Неизвестная ошибка'],
    ['an object with a message', { message: 'Error: из объекта' }, 'из объекта'],
    ['an object whose message is no text', { message: 5 }, '[object Object]'],
    ['undefined', undefined, 'Неизвестная ошибка'],
    ['null', null, 'Неизвестная ошибка'],
    ['a number', 42, '42'],
  ])('%s', (_, value, expected) => {
    expect(errorText(value)).toBe(expected);
  });
});
