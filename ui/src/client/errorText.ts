// Any failure as the Russian text shown to the user.
const leadingError = /^(?:Uncaught\s+)?(?:[A-Z][A-Za-z]*)?Error:\s*/;

function messageOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'string') return value;
  if (value !== null && typeof value === 'object' && typeof (value as { message?: unknown }).message === 'string') {
    return (value as { message: string }).message;
  }
  return value === null || value === undefined ? '' : String(value);
}

export function errorText(value: unknown): string {
  const text = messageOf(value).replace(leadingError, '').trim();
  return text || 'Неизвестная ошибка';
}
