// The supported-bank catalogue of `about`, loaded once per mount of whoever asks.
import { api } from '../client/api';
import type { SupportedBank } from '../client/records';
import { useLoad } from '../client/useLoad';

export function useBankCatalogue(): SupportedBank[] | undefined {
  return useLoad(() => api.about(), []).data?.banks;
}

export function useBankLookup(): (id: string | null | undefined) => SupportedBank | undefined {
  const banks = useBankCatalogue();
  return (id) => (id ? banks?.find((b) => b.id === id) : undefined);
}
