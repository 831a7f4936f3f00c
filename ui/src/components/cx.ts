// Joins class names, skipping the empty ones and anything that is not text.
export function cx(...names: unknown[]): string {
  return names.filter((n): n is string => typeof n === 'string' && n !== '').join(' ');
}
