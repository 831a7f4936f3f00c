// A loopback stand-in for the central bank's site, for the stand's start-up refresh. Every
// request is held until the test lets go, so the page is surely listening when the new
// rates arrive. The key-rate page is missing (its failure is silent). Documents are plain
// ASCII, which reads the same in windows-1251.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface FakeCbr {
  // "http://127.0.0.1:PORT", what the stand takes as --cbr-site.
  readonly base: string;
  // Every path asked for, in order.
  readonly paths: string[];
  // Answers the held requests and every later one.
  release(): void;
  close(): Promise<void>;
}

const directory = [
  '<?xml version="1.0" encoding="windows-1251"?>',
  '<Valuta name="Foreign Currency Market Lib">',
  ...[['R01235', 'USD'], ['R01239', 'EUR'], ['R01375', 'CNY']].map(
    ([id, code]) =>
      `<Item ID="${id}"><Name>Currency</Name><EngName>Currency</EngName><Nominal>1</Nominal>` +
      `<ParentCode>${id}    </ParentCode><ISO_Num_Code>0</ISO_Num_Code><ISO_Char_Code>${code}</ISO_Char_Code></Item>`,
  ),
  '</Valuta>',
].join('\r\n');

// One rate on the window's first day, a value no stored rate has: always news.
function dynamic(url: URL): string {
  const id = url.searchParams.get('VAL_NM_RQ') ?? '';
  const first = (url.searchParams.get('date_req1') ?? '').replaceAll('/', '.');
  return (
    `<?xml version="1.0" encoding="windows-1251"?>\r\n<ValCurs ID="${id}" name="Foreign Currency Market Dynamic">\r\n` +
    `<Record Date="${first}" Id="${id}"><Nominal>1</Nominal><Value>12,3456</Value><VunitRate>12,3456</VunitRate></Record>\r\n` +
    '</ValCurs>\r\n'
  );
}

export async function startFakeCbr(): Promise<FakeCbr> {
  const paths: string[] = [];
  let released = false;
  const held: Array<() => void> = [];

  const answer = (request: IncomingMessage, response: ServerResponse) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const send = (status: number, body: string) => {
      response.writeHead(status, { 'content-type': 'text/xml; charset=windows-1251' });
      response.end(body);
    };
    if (url.pathname === '/scripts/XML_valFull.asp') return send(200, directory);
    if (url.pathname === '/scripts/XML_dynamic.asp') return send(200, dynamic(url));
    return send(404, '<html>Not Found</html>');
  };

  const server = createServer((request, response) => {
    paths.push(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    if (released) return answer(request, response);
    held.push(() => answer(request, response));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;

  return {
    base: `http://127.0.0.1:${port}`,
    paths,
    release() {
      released = true;
      for (const go of held.splice(0)) go();
    },
    close() {
      released = true;
      for (const go of held.splice(0)) go();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
