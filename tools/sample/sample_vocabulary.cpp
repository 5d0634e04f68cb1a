/*
 * Holds the fixed French texts from which the sample files are made, and hands them out as one
 * shared, read-only Vocabulary. The literals are written here in UTF-8; two small helpers convert
 * them to Windows-1252 while Build fills the lists, so callers receive bytes ready for the export.
 * Position matters: in a reference list it decides the code of a label, and in a list drawn at
 * random it decides which text a given seed yields. Editing a list can therefore change the output
 * of an existing seed.
 */
#include "tools/sample/sample_vocabulary.h"

#include <initializer_list>

#include "platform/ansi_text.h"

namespace sample {
namespace {

// Converts each text and keeps the order, on which the reference lists rely for their codes. The
// lengths in bytes can shrink: "Bœuf" takes five bytes in UTF-8 and four in Windows-1252. The
// literals must stay UTF-8 in the source for the conversion to read them correctly.
std::vector<std::string> Ansi(std::initializer_list<const char*> utf8) {
  std::vector<std::string> texts;
  for (const char* text : utf8) texts.push_back(platform::Utf8ToAnsi(text));
  return texts;
}

// Takes pairs of name and postal code. Only the name goes through the conversion, since the codes
// are plain digits, which have the same bytes in both encodings.
std::vector<City> Cities(std::initializer_list<std::pair<const char*, const char*>> utf8) {
  std::vector<City> cities;
  for (const auto& [name, code] : utf8) cities.push_back({platform::Utf8ToAnsi(name), code});
  return cities;
}

// Fills every list by value and returns the finished object. The texts are stored raw, with no
// quoting or escaping, so whoever writes them into a field has to deal with the quotes, semicolons
// and commas they contain. A list passed to RandomSource::Pick must keep at least one entry,
// because Pick takes a remainder by the size of the list.
Vocabulary Build() {
  Vocabulary v;
  // clang-format off
  v.surnames = Ansi({
      "Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit", "Durand", "Leroy",
      "Moreau", "Simon", "Laurent", "Lefèvre", "Michel", "Garcia", "David", "Bertrand", "Roux",
      "Vincent", "Fournier", "Morel", "Girard", "André", "Mercier", "Dupont", "Lambert", "Bonnet",
      "François", "Martinez", "Legrand", "Garnier", "Faure", "Rousseau", "Blanc", "Guérin",
      "Muller", "Henry", "Roussel", "Nicolas", "Perrin", "Morin", "Mathieu", "Clément", "Gauthier",
      "Dumont", "Lopez", "Fontaine", "Chevalier", "Robin", "Masson", "Gérard", "Nguyen", "Boyer",
      "Denis", "Lemaire", "Duval", "Joly", "Roche", "Noël", "Meyer", "Lucas", "Meunier", "Pérez",
      "Marchand", "Dufour", "Blanchard", "Barbier", "Brun", "Dumas", "Brunet", "Schmitt", "Leroux",
      "Colin", "Renard", "Arnaud", "Caron", "Aubert", "Giraud", "Leclerc", "Vidal", "Bourgeois",
      "Lemoine", "Picard", "Gaillard", "Lacroix", "Fabre", "Dupuis", "Rivière", "Le Gall", "Ménard",
      "Fleury", "Deschamps", "Prévost", "Poirier", "Charpentier", "Carré", "Rémy", "Barré",
      "D'Arcy", "L'Hôte", "Bœuf", "Lefèbvre-Duché", "Da Silva", "Saint-Éloi", "Côté", "Ségur"});
  // Kept apart from the female names so that a first name can agree with SamplePatient::female.
  // Some names, such as "Bernard" or "Robert", are also surnames above, so a text alone does not
  // tell which of the two fields it came from.
  v.maleFirstNames = Ansi({
      "Jean", "Pierre", "Michel", "André", "Philippe", "René", "Louis", "Alain", "Jacques",
      "Bernard", "Marcel", "Daniel", "Roger", "Robert", "Paul", "Claude", "Christian", "Henri",
      "Georges", "Nicolas", "François", "Patrick", "Gérard", "Christophe", "Joseph", "Julien",
      "Jérôme", "Benoît", "Loïc", "Noël", "Hervé", "Frédéric", "Stéphane", "Sébastien", "Raphaël",
      "Mathéo", "Léo", "Théo", "Gaël", "Aimé"});
  v.femaleFirstNames = Ansi({
      "Marie", "Jeanne", "Françoise", "Monique", "Catherine", "Nathalie", "Isabelle", "Jacqueline",
      "Anne", "Sylvie", "Martine", "Madeleine", "Nicole", "Suzanne", "Hélène", "Christine",
      "Cécile", "Véronique", "Valérie", "Sophie", "Geneviève", "Thérèse", "Gaëlle", "Anaïs",
      "Zoé", "Chloé", "Léa", "Manon", "Camille", "Émilie", "Agnès", "Béatrice", "Danièle",
      "Josée", "Noémie", "Maëlle", "Andrée", "Renée", "Odette", "Lucie"});
  // Lyon appears twice with different postal codes, so a name does not identify an entry; name and
  // code have to be taken together. The codes are text because of entries like "01400", which
  // would lose its leading zero as a number.
  v.cities = Cities({
      {"Lyon", "69003"}, {"Lyon", "69007"}, {"Villeurbanne", "69100"}, {"Vénissieux", "69200"},
      {"Bron", "69500"}, {"Écully", "69130"}, {"Caluire-et-Cuire", "69300"}, {"Oullins", "69600"},
      {"Décines-Charpieu", "69150"}, {"Vaulx-en-Velin", "69120"}, {"Tassin-la-Demi-Lune", "69160"},
      {"Sainte-Foy-lès-Lyon", "69110"}, {"Givors", "69700"}, {"Meyzieu", "69330"},
      {"Rillieux-la-Pape", "69140"}, {"Francheville", "69340"}, {"Villefranche-sur-Saône", "69400"},
      {"Bourgoin-Jallieu", "38300"}, {"Vienne", "38200"}, {"Saint-Étienne", "42000"},
      {"Châtillon-sur-Chalaronne", "01400"}, {"L'Arbresle", "69210"}});
  v.streets = Ansi({
      "rue de la République", "avenue Jean-Jaurès", "place Bellecour", "chemin des Églantines",
      "boulevard des Brotteaux", "rue Garibaldi", "cours Lafayette", "montée de la Grande-Côte",
      "allée des Châtaigniers", "impasse du Moulin", "rue Mercière", "quai Saint-Vincent",
      "rue Pasteur", "route de Genas", "rue Édouard-Herriot", "rue du Dauphiné",
      "avenue du Général-de-Gaulle", "rue de l'Église", "chemin de la Côte", "rue des Écoles"});
  v.addressComplements = Ansi({
      "Bâtiment B", "Résidence Les Tilleuls", "Appartement 12", "3ème étage, porte gauche",
      "Chez Mme Martin", "Lieu-dit « Les Granges »", "BP 204", "Escalier C"});
  // The phrases vary their characters on purpose of content: semicolons, straight double quotes,
  // guillemets, "œ" and "…". The last two exist in Windows-1252 but not in ISO 8859-1, so reading
  // the export as the latter would garble them.
  v.consultationPhrases = Ansi({
      "Toux sèche persistante depuis 3 semaines.", "Dyspnée d'effort stade 2 mMRC.",
      "Auscultation : sibilants diffus aux deux champs.", "Auscultation pulmonaire normale.",
      "SpO2 à 96 % en air ambiant.",
      "EFR : trouble ventilatoire obstructif, VEMS à 68 % de la théorique.",
      "Radiographie thoracique : pas de foyer.", "Asthme contrôlé sous traitement de fond.",
      "Exacerbation de BPCO, pas de signe de gravité.",
      "Sevrage tabagique en cours ; 10 cigarettes/jour.",
      "Polygraphie ventilatoire : IAH à 32/h, SAOS sévère.",
      "Mise en route d'une PPC, bonne tolérance.",
      "Scanner thoracique : nodule de 6 mm du lobe supérieur droit, contrôle à 3 mois.",
      "Œdème des membres inférieurs.", "Pas de fièvre, état général conservé.",
      "Revu à 6 mois…", "Test à la métacholine positif.",
      "Gaz du sang : PaO2 à 68 mmHg, PaCO2 à 42 mmHg.",
      "Kinésithérapie respiratoire ; à revoir dans 1 mois.",
      "Allergie aux pollens de graminées (« rhume des foins »).",
      "Le patient dit : \"ça va beaucoup mieux\".", "Température 38,5 °C la veille.",
      "Expectoration purulente, crépitants en base droite.",
      "Pneumopathie franche lobaire aiguë traitée par amoxicilline.",
      "Tabagisme sevré depuis 2 ans (30 paquets-années).",
      "Exposition professionnelle à l'amiante ; dossier de maladie professionnelle.",
      "Épanchement pleural gauche de faible abondance.", "Hémoptysie de faible abondance.",
      "Fibroscopie bronchique programmée.", "Bilan allergologique : acariens ++."});
  v.detailPhrases = Ansi({
      "Poids : 78 kg ; taille : 1,75 m.", "TA : 13/8, pouls : 72/min.", "SpO2 : 95 %.",
      "Examen clinique : murmure vésiculaire diminué à droite.",
      "Conclusion : asthme persistant modéré.", "Conduite à tenir : majoration du traitement.",
      "Débit expiratoire de pointe : 380 l/min.", "VEMS 2,1 l (72 %), CVF 3,4 l (88 %).",
      "Test de marche de 6 minutes : 420 m, désaturation à 89 %.",
      "Courrier adressé au médecin traitant.", "Vaccination antigrippale à jour.",
      "Bilan biologique : CRP à 12 mg/l.", "Prochain rendez-vous dans 3 mois.",
      "Éducation thérapeutique : technique d'inhalation revue.",
      "Observance de la PPC : 6 h 30 par nuit en moyenne.", "Pas d'œdème ; mollets souples."});
  // An example of how the size of a list enters the draw: with these five entries a random value
  // of 13 picks index 13 % 5 = 3, the "Carte Vitale" text. With a sixth entry the same value would
  // pick index 1, so even an addition at the end changes what a seed gives.
  v.socialSecurityComments = Ansi({
      "ALD n°14 : insuffisance respiratoire chronique grave", "Exonéré du ticket modérateur",
      "CMU complémentaire jusqu'au 31/12", "Carte Vitale à mettre à jour",
      "Mutuelle : « Prévoyance du Rhône »"});
  v.insuredComments = Ansi({"Ayant droit du conjoint", "Enfant à charge", "Assuré : père",
                            "Prise en charge à 100 %"});
  v.antecedentComments = Ansi({"Depuis l'enfance", "Traité, guéri", "Suivi annuel",
                               "Diagnostic confirmé par EFR", "Hospitalisation en 2004"});
  v.drugs = Ansi({
      "Salbutamol 100 µg/dose, suspension pour inhalation", "Amoxicilline 1 g, comprimé",
      "Prednisolone 20 mg, comprimé orodispersible", "Tiotropium 18 µg, gélule pour inhalation",
      "Budésonide/formotérol 200/6 µg, poudre pour inhalation", "Montélukast 10 mg, comprimé",
      "Azithromycine 250 mg, comprimé", "Paracétamol 1 g, comprimé effervescent",
      "Acétylcystéine 200 mg, sachet", "Béclométasone 250 µg, suspension pour inhalation",
      "Lévofloxacine 500 mg, comprimé", "Ipratropium 20 µg/dose, solution pour inhalation",
      "Nicotine 21 mg/24 h, dispositif transdermique", "Fluticasone 250 µg, poudre pour inhalation",
      "Oxygénothérapie à domicile, 2 l/min", "Séances de kinésithérapie respiratoire",
      "Chambre d'inhalation avec masque", "Débitmètre de pointe"});
  // Not parallel to the drugs: there are 18 drugs and 11 dosages, so using a drug's index here
  // would run past the end from the twelfth drug on.
  v.dosages = Ansi({
      "2 bouffées à la demande", "1 comprimé matin et soir pendant 8 jours",
      "1 comprimé le matin", "1 inhalation par jour", "2 inhalations matin et soir",
      "1 comprimé le soir au coucher", "1 sachet 3 fois par jour", "1 patch par jour",
      "15 heures par jour minimum", "10 séances", "Selon le schéma : 3 jours à 40 mg"});
  // These start in lower case because they continue a dosage, as in "1 comprimé le matin" followed
  // by "pendant 3 mois".
  v.dosageFollowUps = Ansi({"puis diminuer progressivement", "pendant 3 mois",
                            "à renouveler si besoin", "se rincer la bouche après chaque prise"});
  v.remarks = Ansi({"Ne pas substituer", "À renouveler 3 fois", "Traitement de fond",
                    "En cas de crise", "QSP 1 mois", "Prise en charge à 100 % (ALD)",
                    "Le patient préfère la forme \"sans gaz\""});
  v.letterTitles = Ansi({
      "Courrier au médecin traitant", "Compte rendu d'EFR", "Compte rendu de fibroscopie bronchique",
      "Demande d'avis cardiologique", "Certificat médical", "Compte rendu de polygraphie",
      "Demande de scanner thoracique", "Lettre de sortie", "Bon de transport",
      "Déclaration de maladie professionnelle"});
  // The sentences stand in the order of a letter, from the thanks through examination, results and
  // plan to the closing formula.
  v.letterSentences = Ansi({
      "Je vous remercie de m'avoir adressé votre patient(e), que j'ai revu(e) ce jour.",
      "L'examen clinique retrouve une auscultation symétrique, sans bruit surajouté.",
      "Les épreuves fonctionnelles respiratoires montrent un trouble ventilatoire obstructif.",
      "Je propose de poursuivre le traitement inhalé et de revoir le patient dans trois mois.",
      "Je reste à votre disposition pour tout renseignement complémentaire.",
      "Veuillez agréer, cher confrère, l'expression de mes sentiments les meilleurs."});
  // The code of a label is its position plus one: "Médecin généraliste" is 1 and "Pédiatre" is 15.
  // Inserting or moving a label renumbers those after it. The missing code of this list is 16,
  // directly after the last label, so adding even one label means raising that code too, or it
  // would no longer be missing.
  v.functions.labels = Ansi({
      "Médecin généraliste", "Cardiologue", "Radiologue", "Kinésithérapeute",
      "Chirurgien thoracique", "Oto-rhino-laryngologiste", "Allergologue", "Infirmier(ère)",
      "Pharmacien", "Laboratoire d'analyses médicales", "Centre hospitalier", "Médecin du travail",
      "Oncologue", "Prestataire d'oxygénothérapie", "Pédiatre"});
  v.situations.labels = Ansi({"Célibataire", "Marié(e)", "Divorcé(e)", "Veuf(ve)", "Pacsé(e)",
                              "Vie maritale"});
  v.waysOfLife.labels = Ansi({"Seul(e) à domicile", "En couple", "En famille",
                              "En institution ; EHPAD", "Chez un proche"});
  v.activities.labels = Ansi({"Salarié(e)", "Retraité(e)", "Sans activité", "Étudiant(e)",
                              "Profession libérale", "Artisan, commerçant", "Agriculteur",
                              "Demandeur d'emploi"});
  // Parallel to the labels above, eight of each: code 3 is "Sans activité" with "SA", code 8
  // "Demandeur d'emploi" with "DE". A change to one list needs the same change at the same place
  // in the other. The other reference lists leave their short labels empty.
  v.activities.shortLabels = Ansi({"SAL", "RET", "SA", "ETU", "LIB", "ART", "AGR", "DE"});
  // "Sans profession" is a real entry with code 30, distinct from code 0, which means that no code
  // was given.
  v.professions.labels = Ansi({
      "Boulanger", "Mineur de fond", "Maçon", "Enseignant(e)", "Infirmier(ère)", "Agriculteur",
      "Peintre en bâtiment", "Chaudronnier", "Soudeur", "Employé(e) de bureau", "Chauffeur routier",
      "Menuisier", "Coiffeur(se)", "Carreleur", "Plâtrier", "Mécanicien automobile", "Cuisinier",
      "Aide-soignant(e)", "Électricien", "Ouvrier du textile", "Prothésiste dentaire",
      "Fondeur", "Plombier-chauffagiste", "Docker", "Couvreur", "Vendeur(se)", "Cadre",
      "Ingénieur", "Ébéniste", "Sans profession"});
  v.antecedents.labels = Ansi({
      "Asthme", "BPCO", "Tabagisme actif", "Tabagisme sevré", "Tuberculose pulmonaire",
      "Pneumothorax", "Syndrome d'apnées du sommeil", "Allergie aux acariens",
      "Hypertension artérielle", "Diabète de type 2", "Reflux gastro-œsophagien",
      "Embolie pulmonaire", "Pneumopathie", "Cancer bronchique", "Sarcoïdose",
      "Insuffisance cardiaque", "Exposition à l'amiante", "Dilatation des bronches",
      "Fibrose pulmonaire", "Allergie à la pénicilline", "Rhinite allergique", "Obésité",
      "Coqueluche", "Pleurésie", "Dyslipidémie", "Cardiopathie ischémique", "Appendicectomie",
      "Cholécystectomie", "Lobectomie supérieure droite", "Mucoviscidose",
      "Déficit en alpha-1 antitrypsine", "Silicose", "Asbestose", "Emphysème",
      "Hypertension artérielle pulmonaire", "Polypose nasale", "Eczéma atopique",
      "Insuffisance rénale chronique", "Dépression", "Fracture de côtes"});
  // clang-format on
  v.functions.missingCode = 16;
  // Each missing code must lie above the number of labels in its list. Here the labels take 1 to
  // 6, so 7 and 8 are still free and a third new label would collide with 9. Left unset, the code
  // would be 0, which already stands for "none".
  v.situations.missingCode = 9;
  // Five labels, so codes 6 and 7 are free.
  v.waysOfLife.missingCode = 8;
  // Eight labels, so codes 9 to 11 are free.
  v.activities.missingCode = 12;
  // Thirty labels, so codes 31 to 98 are free.
  v.professions.missingCode = 99;
  // Forty labels, so codes 41 to 76 are free.
  v.antecedents.missingCode = 77;
  return v;
}

}  // namespace

// The local static delays the conversions until the first call, and C++ guarantees that concurrent
// first calls still run Build just once. Callers get a reference to that one object, so they can
// keep references to its lists while the program runs, without copying them.
const Vocabulary& SampleVocabulary() {
  static const Vocabulary vocabulary = Build();
  return vocabulary;
}

}  // namespace sample
